/*
 * Checks how a from/to pair of month labels selects a run of months, and how a given date picks
 * the default positions in the month list. The tests share the fifteen consecutive labels from
 * fifteen_months() and also try an empty list. The defaults come back as optional indexes into the
 * list, so they are turned back into labels before they are compared.
 */
#include "ui/month_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/pipeline_inputs.h"

namespace corvanta {
namespace {

// 2023-04 to 2024-06.
std::vector<MonthLabel> fifteen_months() {
  std::vector<MonthLabel> months;
  for (int i = 0; i < 15; ++i) months.push_back(testing::fifteen_month_label(i));
  return months;
}

TEST(VisibleRange, FromToBothIncludedAndSwappedWhenReversed) {
  const std::vector<MonthLabel> months = fifteen_months();
  const std::vector<MonthLabel> feb_to_may{"2024-02", "2024-03", "2024-04", "2024-05"};
  EXPECT_EQ(visible_range(months, "2024-02", "2024-05"), feb_to_may);
  EXPECT_FALSE(is_reversed_range(months, "2024-02", "2024-05"));
  EXPECT_EQ(visible_range(months, "2024-05", "2024-02"), feb_to_may);
  EXPECT_TRUE(is_reversed_range(months, "2024-05", "2024-02"));
  EXPECT_EQ(visible_range(months, "2024-03", "2024-03"), std::vector<MonthLabel>{"2024-03"});
  EXPECT_FALSE(is_reversed_range(months, "2024-03", "2024-03"));
}

TEST(VisibleRange, TextOutsideTheListShowsEveryMonth) {
  const std::vector<MonthLabel> months = fifteen_months();
  EXPECT_EQ(visible_range(months, "", "2024-02"), months);
  // One unknown end is enough to give up the range, although 2024-05 itself is listed.
  EXPECT_EQ(visible_range(months, "2024-05", "2030-01"), months);
  EXPECT_FALSE(is_reversed_range(months, "2024-05", "2030-01"));
  EXPECT_TRUE(visible_range({}, "", "").empty());
  EXPECT_FALSE(is_reversed_range({}, "", ""));
}

TEST(MonthDefaults, CurrentMonthAndYearEndsWithTheirFallbacks) {
  const std::vector<MonthLabel> months = fifteen_months();
  struct Case {
    const char* name;
    std::tm now;
    MonthLabel highlight, from, to;
  };
  // August 2024 lies past the last month, so the highlight falls back to 2024-06; January 2024 is
  // listed but December is not, so only the end falls back. For 30 June 2023 it is the start that
  // falls back, to 2023-04.
  const Case cases[] = {
      {"15 August 2024", testing::local_date(2024, 8, 15), "2024-06", "2024-01", "2024-06"},
      {"1 February 2025", testing::local_date(2025, 2, 1), "2024-06", "2023-04", "2024-06"},
      {"10 March 2024", testing::local_date(2024, 3, 10), "2024-03", "2024-01", "2024-06"},
      {"30 June 2023", testing::local_date(2023, 6, 30), "2023-06", "2023-04", "2023-12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MonthDefaults d = default_month_positions(months, c.now);
    // Asserted, because the lines below dereference all three positions.
    ASSERT_TRUE(d.highlight && d.from && d.to);
    EXPECT_EQ(months[*d.highlight], c.highlight);
    EXPECT_EQ(months[*d.from], c.from);
    EXPECT_EQ(months[*d.to], c.to);
  }
  const MonthDefaults none = default_month_positions({}, testing::local_date(2024, 8, 15));
  EXPECT_FALSE(none.highlight || none.from || none.to);
}

}  // namespace
}  // namespace corvanta
