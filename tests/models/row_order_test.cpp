#include "models/row_order.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "table/ops.h"

namespace corvanta {
namespace {

// The ranked sort must give exactly the table layer's stable order, ties and mixed types included.
TEST(RankedSortOrder, MatchesTheStableSortOfTheTableLayer) {
  const Value pool[] = {Value::text("Zeta"), Value::text("alpha"), Value::text("Beta"),
                        Value::text(""),     Value::integer(2),    Value::real(2.0),
                        Value::real(-1.5),   Value::boolean(true), Value::integer(1),
                        Value::null(),       Value::text("beta"),  Value::text("\xc3\xa9")};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
  Cells a, b, c;
  for (int r = 0; r < 500; ++r) {
    a.push_back(pool[pick(random)]);
    b.push_back(pool[pick(random)]);
    c.push_back(Value::integer(r));
  }
  Table t;
  t.add_column("a", a);
  t.add_column("b", b);
  t.add_column("row", c);
  for (const std::vector<std::size_t>& keys :
       {std::vector<std::size_t>{0}, std::vector<std::size_t>{0, 1},
        std::vector<std::size_t>{1, 0}}) {
    EXPECT_EQ(detail::ranked_sort_order(t, keys), stable_sort_order(t, keys));
  }
  EXPECT_TRUE(detail::ranked_sort_order(Table{}, std::vector<std::size_t>{}).empty());
}

}  // namespace
}  // namespace corvanta
