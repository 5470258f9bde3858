#include "table/ranked_groups.h"

#include <gtest/gtest.h>

#include <random>

namespace corvanta {
namespace {

TEST(KeyRanks, DenseRanksUnderKeyOrder) {
  const Cells column{Value::text("b"), Value::integer(2),    Value::null(),
                     Value::text("a"), Value::real(2.0),     Value::real(-1.5),
                     Value::text("b"), Value::boolean(true), Value::integer(1)};
  // -1.5 < true == 1 < 2 == 2.0 < "a" < "b" < null
  EXPECT_EQ(key_ranks(column), (std::vector<std::uint32_t>{4, 2, 5, 3, 2, 0, 4, 1, 1}));
  EXPECT_TRUE(key_ranks({}).empty());
}

// Mixed-type keys: the ranked grouping must agree with the sorted one exactly. `spread` sets how
// many distinct texts there are; truth values beside numbers take the general path.
Table random_keys(std::size_t rows, unsigned seed, int spread, bool truth_values) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> text(0, spread);
  auto value = [&]() -> Value {
    switch (pick(gen)) {
      case 0:
        return Value::null();
      case 1:
        return Value::integer(pick(gen));
      case 2:
        return Value::real(pick(gen) / 2.0);
      case 3:
        return truth_values ? Value::boolean(pick(gen) < 5) : Value::integer(-pick(gen));
      default:
        return Value::text("key " + std::to_string(text(gen)));
    }
  };
  Table t;
  for (const char* name : {"a", "b", "c"}) {
    Cells cells;
    for (std::size_t r = 0; r < rows; ++r) cells.push_back(value());
    t.add_column(name, std::move(cells));
  }
  return t;
}

void expect_same_groups(const Table& t, unsigned seed) {
  const std::size_t keys[] = {2, 0, 1};
  const Groups expected = group_rows(t, keys, GroupOrder::Sorted);
  const Groups ranked = group_rows_ranked(t, keys);
  EXPECT_EQ(ranked.first_row, expected.first_row) << "seed " << seed;
  EXPECT_EQ(ranked.group_of_row, expected.group_of_row) << "seed " << seed;

  std::vector<std::size_t> some;
  for (std::size_t r = 0; r < t.rows(); r += 3) some.push_back(r);
  const Groups expected_some = group_rows(t, keys, GroupOrder::Sorted, some);
  const Groups ranked_some = group_rows_ranked(t, keys, some);
  EXPECT_EQ(ranked_some.first_row, expected_some.first_row) << "seed " << seed;
  EXPECT_EQ(ranked_some.group_of_row, expected_some.group_of_row) << "seed " << seed;
}

TEST(GroupRowsRanked, AgreesWithSortedGrouping) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    expect_same_groups(random_keys(400, seed, 9, false), seed);  // few distinct keys
    expect_same_groups(random_keys(400, seed, 9, true), seed);   // true beside 1
  }
  // Mostly distinct keys, past the sample that picks sorting over numbering.
  expect_same_groups(random_keys(20000, 99, 100000, false), 99);
  // Large enough for the key columns to be numbered side by side, on both paths.
  expect_same_groups(random_keys(320000, 7, 50000, false), 7);
  expect_same_groups(random_keys(320000, 8, 50, true), 8);
}

}  // namespace
}  // namespace corvanta
