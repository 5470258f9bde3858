/*
 * Checks the text of timing lines, a padded label followed by right-aligned milliseconds, and that
 * elapsed time is not negative.
 */
#include "core/timing.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(Timing, FieldOfSevenWithOneDecimal) {
  const std::string label = pad_label("[timing] window.show():", 49);
  EXPECT_EQ(label.size(), 49U);
  EXPECT_EQ(timing_line(label, 3.14159), label + "    3.1 ms");
  // Seven is a minimum width: 123456.8 takes eight characters and is printed whole.
  EXPECT_EQ(timing_line(label, 123456.78), label + "123456.8 ms");
  EXPECT_EQ(timing_line(label, 0.0, " ms TOTAL since process start"),
            label + "    0.0 ms TOTAL since process start");
}

TEST(Timing, PaddingCountsCharactersNotBytes) {
  const std::string label = pad_label("[timing] first event-loop tick (\xE2\x89\x88 first paint):", 49);
  // The sign is three bytes but one character, so 47 characters get two blanks to reach 49, in 51
  // bytes.
  EXPECT_EQ(label, "[timing] first event-loop tick (\xE2\x89\x88 first paint):  ");
}

TEST(Timing, ElapsedIsNonNegative) {
  const double t = monotonic_seconds();
  EXPECT_GE(_ms(t), 0.0);
}

}  // namespace
}  // namespace corvanta
