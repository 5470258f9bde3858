/*
 * Checks the two steps from a ledger difference table to summary amounts. contract_totals_by_pair
 * sums month columns per customer and contract, and _aggregate_summary_by_category adds such
 * totals up under the code each pair has in that month. The second step gets hand-made totals, so
 * a failure points to one step alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "analytics/categories.h"
#include "core/task_pool.h"
#include "table/ops.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

// `prefix` and the number (a helper: GCC 12 warns falsely on a literal plus a temporary).
std::string numbered(std::string_view prefix, long n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

// A ledger difference table: customer, name, contract, contract name, reference, two months.
Table diff_table() {
  // C2 comes first and C1/K2 appears twice, apart, so both the sorting and the grouping show in
  // the result. The amounts are exact in binary, which allows comparing sums without a tolerance.
  return make_table({
      {"customer_id", {T("C2"), T("C1"), T("C1"), T("C1")}},
      {"customer_name", {T("Beta"), T("Acme"), T("Acme"), T("Acme")}},
      {"contract_id", {T("K9"), T("K2"), T("K1"), T("K2")}},
      {"contract_name", {T("n"), T("n"), T("n"), T("n")}},
      {"reference_no.", {T("R1"), T("R2"), T("R3"), T("R4")}},
      {"2024-01", {R(1.0), R(2.0), R(4.0), R(8.0)}},
      {"2024-02", {R(0.5), R(-1.0), R(0.0), R(0.25)}},
  });
}

TEST(ContractTotalsByPair, SumsPerCustomerAndContractInKeyOrder) {
  // C1/K2 gives -1.0 + 0.25 = -0.75, and C1/K1 keeps its row although its total is 0. Only the
  // requested month is carried over.
  const Table totals = contract_totals_by_pair(diff_table(), {"2024-02"});
  ASSERT_EQ(totals.names(), (std::vector<std::string>{"customer_id", "contract_id", "2024-02"}));
  EXPECT_EQ(texts(totals, "customer_id"), (std::vector<std::string>{"C1", "C1", "C2"}));
  EXPECT_EQ(texts(totals, "contract_id"), (std::vector<std::string>{"K1", "K2", "K9"}));
  EXPECT_EQ(numbers(totals, "2024-02"), (std::vector<double>{0.0, -0.75, 0.5}));
}

TEST(ContractTotalsByPair, MissingMonthFailsAndColumnlessTableGivesEmpty) {
  // An unknown month throws when the table has columns, but a table without columns gives an empty
  // result before the month matters.
  EXPECT_THROW((void)contract_totals_by_pair(diff_table(), {"2024-03"}), TableError);
  EXPECT_EQ(contract_totals_by_pair(Table{}, {"2024-01"}).cols(), 0U);
}

// A long table's months are summed side by side; each sum must be the one pass in row order.
TEST(ContractTotalsByPair, LongTablesSumAsOnePassInRowOrder) {
  std::mt19937 random(5);
  // One number stands for a pair: 999 becomes C249 and K3, so there are at most 1000 pairs with
  // many rows each.
  std::uniform_int_distribution<int> pair(0, 999);
  std::uniform_real_distribution<double> amount(-1.0, 1.0);
  const std::vector<MonthLabel> months{"2024-01", "2024-02", "2024-03"};
  Cells customers, names, contracts, refs;
  std::vector<Cells> figures(months.size());
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::vector<CompensatedSum>> plain;
  for (std::size_t r = 0; r < ROWS_WORTH_THREADS + 777; ++r) {
    const int p = pair(random);
    const Key key{numbered("C", p / 4), numbered("K", p % 4)};
    customers.push_back(T(key.first));
    names.push_back(T("n"));
    contracts.push_back(T(key.second));
    refs.push_back(T("R"));
    // Makes one zero sum per month the first time a pair is seen and returns the existing sums
    // afterwards.
    auto& sums = plain.try_emplace(key, months.size()).first->second;
    for (std::size_t m = 0; m < months.size(); ++m) {
      // Every 89th row is scaled up by 1e14, so small amounts meet huge ones and the rounding
      // depends on the order of adding. Sums taken in another order could then differ in the last
      // digits.
      const double a = amount(random) * (r % 89 == 0 ? 1e14 : 1.0);
      figures[m].push_back(R(a));
      sums[m].add(a);
    }
  }
  Table diff = make_table({{"customer_id", customers},
                           {"customer_name", names},
                           {"contract_id", contracts},
                           {"contract_name", names},
                           {"reference_no.", refs}});
  for (std::size_t m = 0; m < months.size(); ++m) diff.add_column(months[m], figures[m]);

  const Table totals = contract_totals_by_pair(diff, months);
  // Equal counts come first, so that the walk below cannot run past the last row or miss extra
  // ones.
  ASSERT_EQ(totals.rows(), plain.size());
  std::size_t row = 0;
  for (const auto& [key, sums] : plain) {  // key order is the ranked order for these texts
    ASSERT_EQ(totals.at(row, 0), T(key.first));
    ASSERT_EQ(totals.at(row, 1), T(key.second));
    for (std::size_t m = 0; m < months.size(); ++m) {
      // Compared exactly, without a tolerance, since the result must equal the pass in row order
      // bit for bit in value. Months start at column 2, after the two ids.
      ASSERT_EQ(totals.at(row, 2 + m).as_real(), sums[m].value()) << key.first << key.second;
    }
    ++row;
  }
}

TEST(AggregateSummaryByCategory, TotalsPerCodeAndMonth) {
  // Code 21 collects 30.5 + 10.0 = 40.5 from two contracts. The 99.0 under code 0 and the 0.004
  // leave no entry at all, and the 50.0 of C9 is left out because that pair has no code.
  CategoryMap map;
  map.set({"C1", "K1"}, "2024-01", 21);
  map.set({"C1", "K2"}, "2024-01", 21);
  map.set({"C1", "K3"}, "2024-01", 0);    // code 0 contributes nothing
  map.set({"C2", "K1"}, "2024-01", -2);   // value below the tolerance
  map.set({"C2", "K2"}, "2024-01", 100);  // exactly 0.01 counts
  const Table totals = make_table({
      {"customer_id", {T("C1"), T("C1"), T("C1"), T("C2"), T("C2"), T("C9")}},
      {"contract_id", {T("K1"), T("K2"), T("K3"), T("K1"), T("K2"), T("K1")}},
      {"2024-01", {R(30.5), R(10.0), R(99.0), R(0.004), R(-0.01), R(50.0)}},
  });
  const CatAmounts amounts = _aggregate_summary_by_category(map, totals, {"2024-01"});
  const CatAmounts expected{{21, {{"2024-01", 40.5}}}, {100, {{"2024-01", -0.01}}}};
  EXPECT_EQ(amounts, expected);
}

TEST(AggregateSummaryByCategory, IdsAreMatchedByTextForm) {
  CategoryMap map;
  // The integer ids 1001 and 7 must find this text key. Only February has a code, so January's 5.0
  // is not counted.
  map.set({"1001", "7"}, "2024-02", 2);
  const Table totals = make_table({
      {"customer_id", {I(1001)}},
      {"contract_id", {I(7)}},
      {"2024-01", {R(5.0)}},
      {"2024-02", {R(5.0)}},
  });
  const CatAmounts amounts = _aggregate_summary_by_category(map, totals, {"2024-01", "2024-02"});
  const CatAmounts expected{{2, {{"2024-02", 5.0}}}};
  EXPECT_EQ(amounts, expected);
}

}  // namespace
}  // namespace corvanta
