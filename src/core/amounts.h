#pragma once
// The amount tolerance, and the two ways the code asks about it. What is below the tolerance
// counts as zero: skipped, hidden, blank, no movement. Some tests ask for strictly more than it:
// an active month or row, a previous total that can drop, a contract amount worth a tint. So
// exactly 0.01 is not negligible, and does not exceed the tolerance either.

#include <cmath>

namespace corvanta {

inline constexpr double AMOUNT_TOLERANCE = 0.01;

// |amount| < 0.01. A NaN is not negligible.
[[nodiscard]] inline bool is_negligible(double amount) {
  return std::fabs(amount) < AMOUNT_TOLERANCE;
}

// |amount| > 0.01. A NaN does not exceed it.
[[nodiscard]] inline bool exceeds_tolerance(double amount) {
  return std::fabs(amount) > AMOUNT_TOLERANCE;
}

}  // namespace corvanta
