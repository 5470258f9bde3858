/*
 * Checks that sample brushes carry their exact colours and that the summary total background is a
 * solid fill.
 */
#include "models/palette.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(Palette, BrushesCarryTheirColours) {
  EXPECT_EQ(BR_CATEGORY_ROW_BG.color(), QColor(40, 50, 65));
  EXPECT_EQ(BR_UNASSIGNED_REF_FG.color(), QColor(220, 180, 80));
  EXPECT_EQ(BR_SUMMARY_TOTAL_BG.style(), Qt::SolidPattern);
}

}  // namespace
}  // namespace corvanta
