#pragma once
// Timing lines: "[timing] " label padded to a fixed width, the milliseconds with one decimal
// right-aligned in at least seven characters, then " ms".

#include <string>
#include <string_view>

namespace corvanta {

// Seconds on the monotonic high-resolution clock.
[[nodiscard]] double monotonic_seconds();

// Milliseconds elapsed since the clock reading t.
[[nodiscard]] double _ms(double t);

// The label padded with blanks to `width` characters (Unicode code points, not bytes).
[[nodiscard]] std::string pad_label(std::string_view label, std::size_t width);

[[nodiscard]] std::string timing_line(std::string_view padded_label, double milliseconds,
                                      std::string_view ending = " ms");

void print_timing(std::string_view padded_label, double milliseconds,
                  std::string_view ending = " ms");

}  // namespace corvanta
