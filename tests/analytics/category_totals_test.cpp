#include <gtest/gtest.h>

#include "analytics/categories.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

// A ledger difference table: customer, name, contract, contract name, reference, two months.
Table diff_table() {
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
  const Table totals = contract_totals_by_pair(diff_table(), {"2024-02"});
  ASSERT_EQ(totals.names(), (std::vector<std::string>{"customer_id", "contract_id", "2024-02"}));
  EXPECT_EQ(texts(totals, "customer_id"), (std::vector<std::string>{"C1", "C1", "C2"}));
  EXPECT_EQ(texts(totals, "contract_id"), (std::vector<std::string>{"K1", "K2", "K9"}));
  EXPECT_EQ(numbers(totals, "2024-02"), (std::vector<double>{0.0, -0.75, 0.5}));
}

TEST(ContractTotalsByPair, MissingMonthFailsAndColumnlessTableGivesEmpty) {
  EXPECT_THROW((void)contract_totals_by_pair(diff_table(), {"2024-03"}), TableError);
  EXPECT_EQ(contract_totals_by_pair(Table{}, {"2024-01"}).cols(), 0U);
}

TEST(AggregateSummaryByCategory, TotalsPerCodeAndMonth) {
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
