/*
 * Checks that distinct values are numbered from 0 in the order they first appear, under both the
 * key rule and exact matching, and that a value seen again gets its old number back.
 */
#include "table/value_index.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(ValueIndex, NumbersDistinctValuesInFirstAppearanceOrder) {
  ValueIndex index;
  const std::vector<Value> cells{Value::text("b"), Value::integer(2), Value::real(2.0),
                                 Value::null(),    Value::text("b"),  Value::boolean(true),
                                 Value::integer(1)};
  // 2.0 reuses number 1 from the integer 2, but true and 1 are different keys and take 3 and 4.
  EXPECT_EQ(number_values(cells, index), (std::vector<std::uint32_t>{0, 1, 1, 2, 0, 3, 4}));
  EXPECT_EQ(index.size(), 5U);
  EXPECT_EQ(index.find(Value::real(1.0)), 4U);
  EXPECT_EQ(index.find(Value::text("zz")), ValueIndex::kNone);
}

TEST(ValueIndex, ExactMatchKeepsValuesWithDifferentTextsApart) {
  ValueIndex index(ValueMatch::Exact);
  const std::vector<Value> cells{Value::integer(2), Value::real(2.0), Value::real(0.0),
                                 Value::real(-0.0), Value::integer(2)};
  // Even 0.0 and -0.0 get separate numbers here, though they are one key.
  EXPECT_EQ(number_values(cells, index), (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
}

TEST(ValueIndex, GrowsPastManyDistinctValues) {
  ValueIndex index;
  // Values first arrive as 0, 1, 2 and so on, so each one's number equals the value itself, also
  // on later rounds.
  for (int i = 0; i < 10000; ++i) EXPECT_EQ(index.insert(Value::integer(i % 3000)), i % 3000);
  EXPECT_EQ(index.size(), 3000U);
}

}  // namespace
}  // namespace corvanta
