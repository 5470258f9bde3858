#pragma once
// Locale-free money formats: ",.0f" and ",.2f" (comma groups, n decimals, halves to even).

#include <QString>

namespace corvanta {

// `value` in fixed-point notation with the decimals of `fmt` ("," optional, then ".<n>f"),
// rounded as the C library's "%.*f" rounds the exact binary value (an exact half goes to the
// even digit), the integer part grouped in threes by commas when `fmt` starts with ",", and a
// leading minus for a negative number, also one that rounds to zero ("-0").
// Throws std::invalid_argument for any other `fmt`.
[[nodiscard]] QString format_number(double value, const char* fmt);

}  // namespace corvanta
