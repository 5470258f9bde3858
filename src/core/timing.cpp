/*
 * Measures and formats elapsed time: an earlier monotonic_seconds reading goes into _ms, and the
 * milliseconds go with an already padded label into print_timing.
 */
#include "core/timing.h"

#include <chrono>
#include <cstdio>

#include "core/console.h"

namespace corvanta {

double monotonic_seconds() {
  using Clock = std::chrono::steady_clock;
  // The clock's starting point is arbitrary, so only the difference of two readings has a meaning.
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double _ms(double t) { return (monotonic_seconds() - t) * 1000.0; }

std::string pad_label(std::string_view label, std::size_t width) {
  std::size_t code_points = 0;
  for (unsigned char c : label) {
    if ((c & 0xC0U) != 0x80U) ++code_points;  // continuation bytes do not start a character
  }
  std::string padded(label);
  // A label at or over the width is kept whole; the check also stops the unsigned subtraction from
  // wrapping.
  if (code_points < width) padded.append(width - code_points, ' ');
  return padded;
}

std::string timing_line(std::string_view padded_label, double milliseconds,
                        std::string_view ending) {
  char number[64];
  std::snprintf(number, sizeof number, "%7.1f", milliseconds);
  return std::string(padded_label).append(number).append(ending);
}

void print_timing(std::string_view padded_label, double milliseconds, std::string_view ending) {
  print_line(timing_line(padded_label, milliseconds, ending));
}

}  // namespace corvanta
