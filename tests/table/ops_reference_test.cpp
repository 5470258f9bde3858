// The fast grouping and ordering of the table layer against plain, obviously right versions of
// themselves on random tables of mixed keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "table/ops.h"

namespace corvanta {
namespace {

// Marks a row that belongs to no group. Group numbers count up from 0, so the largest 32-bit value
// stays clear of them for any table built here.
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

// A table of `rows` rows and `cols` key columns drawn from `pool`.
Table random_table(const std::vector<Value>& pool, std::size_t rows, std::size_t cols,
                   unsigned seed) {
  // The seed alone decides the table, so a failure that prints its seed can be run again. The pool
  // must not be empty, because `pool.size() - 1` would wrap round to a huge upper bound.
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  Table t;
  for (std::size_t c = 0; c < cols; ++c) {
    Cells cells;
    for (std::size_t r = 0; r < rows; ++r) cells.push_back(pool[pick(random)]);
    std::string name = "k";
    name += std::to_string(c);
    t.add_column(std::move(name), std::move(cells));
  }
  return t;
}

// Chosen for near misses: 2 and 2.0 are one key, true and 1 tie in order but are different keys,
// and one long text is a prefix of the other, so a comparison that stops after the first sixteen
// bytes would confuse them.
std::vector<Value> mixed_pool() {
  return {Value::text("Zeta"), Value::text("alpha"), Value::text("Beta"), Value::text(""),
          Value::text("beta"), Value::text("\xc3\xa9"), Value::text("a long text past sixteen"),
          Value::text("a long text past sixteen bytes"), Value::integer(2), Value::real(2.0),
          Value::real(-1.5), Value::integer(-7), Value::boolean(true), Value::boolean(false),
          Value::integer(1), Value::integer(0), Value::null()};
}

// Sorts row numbers instead of rows. They start in ascending order, so rows that tie on the keys
// come out in table order.
std::vector<std::size_t> plain_stable_order(const Table& t, std::span<const std::size_t> keys) {
  std::vector<std::size_t> order(t.rows());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare_rows(t, keys, a, b) < 0;
  });
  return order;
}

// Groups by comparing every row with the first row of every group so far.
Groups plain_groups(const Table& t, std::span<const std::size_t> keys, GroupOrder order,
                    const std::vector<std::size_t>& rows) {
  // `group_of_row` covers the whole table even when `rows` lists only part of it; unlisted rows
  // keep kNoGroup.
  Groups g;
  g.group_of_row.assign(t.rows(), kNoGroup);
  for (std::size_t row : rows) {
    std::uint32_t found = kNoGroup;
    // Stops at the first match, since `found` is part of the loop condition. A row with NaN in a
    // key column matches no group, not even one started by a NaN, so it opens its own. With no key
    // columns `all_of` is true at once, and each row after the first joins group 0.
    for (std::uint32_t k = 0; k < g.first_row.size() && found == kNoGroup; ++k) {
      const bool same = std::all_of(keys.begin(), keys.end(), [&](std::size_t c) {
        return same_key(t.at(row, c), t.at(g.first_row[k], c));
      });
      if (same) found = k;
    }
    if (found == kNoGroup) {
      // The number is taken before the push, so it is the index that the new `first_row` entry is
      // about to get.
      found = static_cast<std::uint32_t>(g.first_row.size());
      g.first_row.push_back(row);
    }
    g.group_of_row[row] = found;
  }
  if (order == GroupOrder::Sorted) {
    std::vector<std::uint32_t> by_key(g.count());
    std::iota(by_key.begin(), by_key.end(), 0U);
    // Group numbers are sorted by the keys of their first rows. The sort has to be stable because
    // different groups can tie: true and 1 are separate keys that compare as equal, and they keep
    // their order of appearance.
    std::stable_sort(by_key.begin(), by_key.end(), [&](std::uint32_t a, std::uint32_t b) {
      return compare_rows(t, keys, g.first_row[a], g.first_row[b]) < 0;
    });
    // Maps old group numbers to new ones. If `by_key` is {2, 0, 1}, old group 2 becomes 0, old 0
    // becomes 1 and old 1 becomes 2, while `first` lists the first rows in that new order.
    std::vector<std::uint32_t> renumber(g.count());
    std::vector<std::size_t> first(g.count());
    for (std::uint32_t rank = 0; rank < by_key.size(); ++rank) {
      renumber[by_key[rank]] = rank;
      first[rank] = g.first_row[by_key[rank]];
    }
    for (auto& group : g.group_of_row) {
      // Rows without a group must be skipped, as kNoGroup would index far past the end of
      // `renumber`.
      if (group != kNoGroup) group = renumber[group];
    }
    g.first_row = std::move(first);
  }
  return g;
}

// One key, two keys in both orders, three keys out of column order, and no key at all. Column 2 is
// used, so a table tested with these sets needs three columns.
const std::vector<std::vector<std::size_t>> kKeySets{{0}, {0, 1}, {1, 0}, {2, 0, 1}, {}};

TEST(StableSortOrderReference, MatchesAPlainStableSortOnRandomTables) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // Between 831 and 1486 rows over a pool of 17 values, so single-column keys repeat often and
    // stability is really tested.
    const Table t = random_table(mixed_pool(), 700 + seed * 131, 3, seed);
    for (const auto& keys : kKeySets) {
      EXPECT_EQ(stable_sort_order(t, keys), plain_stable_order(t, keys)) << "seed " << seed;
    }
  }
  EXPECT_TRUE(stable_sort_order(Table{}, std::vector<std::size_t>{}).empty());
}

TEST(StableSortOrderReference, ManyDistinctTextsSortAsTheirBytes) {
  std::vector<Value> pool;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "customer ";
    // 3001 is prime and does not divide 7919, so the 3000 numbers are all different, in scattered
    // order. They are not padded, so "customer 10" has to sort before "customer 9".
    name += std::to_string(i * 7919 % 3001);
    pool.push_back(Value::text(name));
  }
  const Table t = random_table(pool, 5000, 3, 11);
  for (const auto& keys : kKeySets) {
    EXPECT_EQ(stable_sort_order(t, keys), plain_stable_order(t, keys));
  }
}

TEST(GroupRowsReference, MatchesAPlainGroupingOnRandomTables) {
  std::vector<Value> pool = mixed_pool();
  pool.push_back(Value::real(std::nan("")));  // never the same key as anything, itself included
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Table t = random_table(pool, 400 + seed * 37, 3, seed);
    std::vector<std::size_t> all(t.rows());
    std::iota(all.begin(), all.end(), std::size_t{0});
    // The chosen rows are listed in the order of column 1, not by row number, and every third row
    // number is left out. This shows that first appearance follows the list and not the table.
    std::vector<std::size_t> some = plain_stable_order(t, std::vector<std::size_t>{1});
    some.erase(std::remove_if(some.begin(), some.end(), [](std::size_t r) { return r % 3 == 0; }),
               some.end());
    for (const auto& keys : kKeySets) {
      for (GroupOrder order : {GroupOrder::FirstAppearance, GroupOrder::Sorted}) {
        const Groups expected_all = plain_groups(t, keys, order, all);
        const Groups got_all = group_rows(t, keys, order);
        EXPECT_EQ(got_all.first_row, expected_all.first_row) << "seed " << seed;
        EXPECT_EQ(got_all.group_of_row, expected_all.group_of_row) << "seed " << seed;
        const Groups expected_some = plain_groups(t, keys, order, some);
        // Rows left out of `some` must come back with the same marker the plain version uses,
        // since the whole `group_of_row` vector is compared.
        const Groups got_some = group_rows(t, keys, order, some);
        EXPECT_EQ(got_some.first_row, expected_some.first_row) << "seed " << seed;
        EXPECT_EQ(got_some.group_of_row, expected_some.group_of_row) << "seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace corvanta
