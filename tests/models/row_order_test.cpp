#include "models/row_order.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>

#include "core/task_pool.h"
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

Value prefixed(const char* prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return Value::text(text);
}

// Random month pivots: few customer and contract names, so ties between different ids abound.
Table random_pivot(unsigned seed, std::size_t rows, bool sorted_by_keys, bool with_number) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> id(0, 40);
  std::uniform_int_distribution<int> name(0, 5);
  Cells cid, cname, ctid, ctname, ref;
  for (std::size_t r = 0; r < rows; ++r) {
    const int customer = id(random);
    cid.push_back(prefixed("C", customer));
    cname.push_back(Value::text(std::string(1, static_cast<char>('a' + name(random) % 3))));
    ctid.push_back(prefixed("K", id(random) % 7));
    ctname.push_back(Value::text(std::string(1, static_cast<char>('p' + name(random)))));
    ref.push_back(Value::integer(static_cast<std::int64_t>(r)));
  }
  if (with_number) cid[rows / 2] = Value::integer(7);
  Table t;
  t.add_column("customer_id", cid);
  t.add_column("customer_name", cname);
  t.add_column("contract_id", ctid);
  t.add_column("contract_name", ctname);
  t.add_column("reference_no.", ref);
  if (!sorted_by_keys) return t;
  const std::size_t keys[] = {0, 1, 2, 3, 4};
  return t.take_rows(stable_sort_order(t, keys));
}

void expect_same_layout(const Table& pivot) {
  const detail::ContractLayout fast = detail::contract_layout(pivot);
  const detail::ContractLayout plain = detail::contract_layout_by_sorting(pivot);
  EXPECT_EQ(fast.order, plain.order);
  EXPECT_EQ(fast.contracts.first_row, plain.contracts.first_row);
  EXPECT_EQ(fast.contracts.group_of_row, plain.contracts.group_of_row);
  EXPECT_EQ(fast.customers.first_row, plain.customers.first_row);
  EXPECT_EQ(fast.customers.group_of_row, plain.customers.group_of_row);
}

// A month pivot's rows ascend by their keys; the layout from its runs must be the plain one.
TEST(ContractLayout, RunsOfASortedPivotGiveThePlainLayout) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    expect_same_layout(random_pivot(seed, 300 + seed * 53, /*sorted_by_keys=*/true, false));
  }
  expect_same_layout(random_pivot(9, 0, true, false));
  expect_same_layout(random_pivot(10, 1, true, false));
}

// A long pivot's runs are found and laid out in parts side by side.
TEST(ContractLayout, LongPivotsGiveThePlainLayout) {
  const std::size_t rows = ROWS_WORTH_THREADS + 777;
  expect_same_layout(random_pivot(21, rows, /*sorted_by_keys=*/true, false));
  expect_same_layout(random_pivot(22, rows, /*sorted_by_keys=*/true, /*with_number=*/true));
  expect_same_layout(random_pivot(23, rows, /*sorted_by_keys=*/false, false));
}

// Unsorted rows, or a key that is not a text, take the plain way and so agree with it too.
TEST(ContractLayout, OtherTablesAgreeWithThePlainLayout) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    expect_same_layout(random_pivot(seed, 200, /*sorted_by_keys=*/false, false));
    expect_same_layout(random_pivot(seed, 200, /*sorted_by_keys=*/true, /*with_number=*/true));
  }
}

}  // namespace
}  // namespace corvanta
