/*
 * Checks grouping, stable ordering and compensated summing against small results worked out by
 * hand. Grouping gives each row a group number and each group its first row, and `group_sums` then
 * uses those numbers to add up one value per row. The sorted form has the same groups as the
 * first-appearance form and differs in their numbering. The summing tests cover both lost low
 * digits and overflow to infinity or NaN.
 */
#include "table/ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvanta {
namespace {

Table keyed(std::initializer_list<Value> keys) {
  Table t;
  t.add_column("k", Cells(keys));
  return t;
}

TEST(GroupRows, FirstAppearanceAndSortedOrders) {
  const Table t = keyed({Value::text("b"), Value::integer(2), Value::text("a"), Value::real(2.0),
                         Value::text("b")});
  const std::size_t key[] = {0};
  const Groups first = group_rows(t, key, GroupOrder::FirstAppearance);
  ASSERT_EQ(first.count(), 3U);
  EXPECT_EQ(first.first_row, (std::vector<std::size_t>{0, 1, 2}));
  // Row 3 holds 2.0 and joins the group that the integer 2 opened in row 1; row 4 returns to the
  // group of "b".
  EXPECT_EQ(first.group_of_row, (std::vector<std::uint32_t>{0, 1, 2, 1, 0}));

  const Groups sorted = group_rows(t, key, GroupOrder::Sorted);
  // numbers first, then texts by character code
  EXPECT_EQ(sorted.first_row, (std::vector<std::size_t>{1, 2, 0}));
  // The same three groups renumbered: 2 becomes group 0, "a" group 1 and "b" group 2.
  EXPECT_EQ(sorted.group_of_row, (std::vector<std::uint32_t>{2, 0, 1, 0, 2}));
}

TEST(GroupRows, ManyGroupsSurviveRehashing) {
  Cells keys;
  for (int i = 0; i < 5000; ++i) keys.push_back(Value::integer(i % 1234));
  Table t;
  t.add_column("k", keys);
  const std::size_t key[] = {0};
  const Groups g = group_rows(t, key, GroupOrder::FirstAppearance);
  EXPECT_EQ(g.count(), 1234U);
  const std::vector<double> ones(5000, 1.0);
  const auto sums = group_sums(g, ones);
  // 5000 is 4 * 1234 + 64, so keys 0 to 63 occur five times and the rest four times. Keys first
  // appear in rising order, so group k is key k.
  EXPECT_DOUBLE_EQ(sums[0], 5.0);
  EXPECT_DOUBLE_EQ(sums[1233], 4.0);
}

TEST(StableSortOrder, KeepsEqualRowsInPlace) {
  Table t;
  t.add_column("name", {Value::text("b"), Value::text("a"), Value::text("b"), Value::text("a")});
  t.add_column("id", {Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4)});
  const std::size_t key[] = {0};
  // Both "a" rows come first as 1, 3 and both "b" rows follow as 0, 2, each pair in its table
  // order.
  EXPECT_EQ(stable_sort_order(t, key), (std::vector<std::size_t>{1, 3, 0, 2}));
}

TEST(CompensatedSum, IsExactWhereNaiveSummingDrifts) {
  CompensatedSum s;
  // Plain addition of ten 0.1 ends just below 1.0, so the exact comparison fails without the
  // correction.
  for (int i = 0; i < 10; ++i) s.add(0.1);
  EXPECT_EQ(s.value(), 1.0);
  CompensatedSum big;
  big.add(1e16);
  // Doubles near 1e16 are 2 apart, so plain addition drops this 1.0 and the total would end at
  // 0.0.
  big.add(1.0);
  big.add(-1e16);
  EXPECT_EQ(big.value(), 1.0);
}

// An overflowing sum is what plain addition gives; the correction term must not turn it into NaN.
TEST(CompensatedSum, OverflowGivesThePlainSum) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> addends;
    double plain;  // NaN: not a number
  };
  // Once the sum reaches infinity a later -1e308 cannot bring it back, but adding the opposite
  // infinity gives NaN. In the last case -1.0 and 0.5 are far below the spacing of doubles near
  // the maximum, so the sum stays there.
  for (const Case& c : std::vector<Case>{
           {{1e308, 1e308}, kInf},
           {{-1e308, -1e308}, -kInf},
           {{1e308, 1e308, 5.0, -1e308}, kInf},
           {{1.0, kInf}, kInf},
           {{kInf, -1e308}, kInf},
           {{1e308, 1e308, -kInf}, std::nan("")},
           {{kInf, -kInf}, std::nan("")},
           {{std::numeric_limits<double>::max(), -1.0, 0.5}, std::numeric_limits<double>::max()},
       }) {
    CompensatedSum s;
    for (double x : c.addends) s.add(x);
    // NaN is not equal to itself, so this case cannot go through EXPECT_EQ.
    if (std::isnan(c.plain)) {
      EXPECT_TRUE(std::isnan(s.value())) << s.value();
    } else {
      EXPECT_EQ(s.value(), c.plain);
    }
  }
}

}  // namespace
}  // namespace corvanta
