/*
 * Compares contract and ledger amounts per customer for one month and checks which customers get a
 * minor or major tint. Amounts are summed over a customer's rows first, and the gap is then
 * measured against the contract sum. The cache tests follow the path of a request: ask, compute if
 * nothing is held, remember, ask again. What is held is tied to the pivot objects and the month,
 * not to equal figures.
 */
#include "ui/discrepancy_colors.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {
namespace {

struct Row {
  std::string customer_id;
  double amount;
};

// A pivot with the customer id first, as the window-wide pivots have it, and one month column.
Table month_pivot(const std::string& month, const std::vector<Row>& rows) {
  // Rows of the same customer stay separate, so adding them up is left to the code under test. An
  // empty list still yields both columns, which is a different case from a pivot without the
  // month.
  Table table;
  Cells ids;
  Cells amounts;
  for (const Row& row : rows) {
    ids.push_back(Value::text(row.customer_id));
    amounts.push_back(Value::real(row.amount));
  }
  table.add_column("customer_id", ids);
  table.add_column(month, amounts);
  return table;
}

// An absent customer becomes nullopt, so "no tint" can stand in the case table beside real
// colours.
std::optional<QColor> tint_of(const DiscrepancyColors& colors, const std::string& customer) {
  const auto it = colors.find(customer);
  if (it == colors.end()) return std::nullopt;
  return it->second;
}

TEST(DiscrepancyColors, ThresholdsAreStrict) {
  struct Case {
    const char* name;
    std::vector<Row> contracts;
    std::vector<Row> ledger;
    std::optional<QColor> tint;
  };
  // Above 5 % is minor and above 10 % is major: 100 against 105 gives none, 110 minor and 89
  // major. Without a contract amount no ratio exists, so the ledger sum must exceed 1.0. In the
  // last case 60 + 40 = 100 meets 50 + 57 = 107, a 7 % gap.
  const Case cases[] = {
      {"gap of exactly 10 % is minor", {{"C", 100}}, {{"C", 110}}, DISCREPANCY_MINOR_BG},
      {"gap of exactly 5 % is none", {{"C", 100}}, {{"C", 105}}, std::nullopt},
      {"gap of 11 % is major", {{"C", 100}}, {{"C", 89}}, DISCREPANCY_MAJOR_BG},
      {"negative sums compare alike", {{"C", -100}}, {{"C", -80}}, DISCREPANCY_MAJOR_BG},
      {"one cent of contract counts as none", {{"C", 0.01}}, {{"C", 5}}, DISCREPANCY_MAJOR_BG},
      {"ledger of exactly 1.0 without contract", {{"C", 0}}, {{"C", 1.0}}, std::nullopt},
      {"ledger of 1.01 without contract", {{"C", 0}}, {{"C", 1.01}}, DISCREPANCY_MAJOR_BG},
      {"contract without ledger rows", {{"C", 100}}, {}, DISCREPANCY_MAJOR_BG},
      {"ledger-only customer is never tinted", {{"D", 0.0}}, {{"C", 5000}}, std::nullopt},
      {"lines of a customer add up",
       {{"C", 60}, {"C", 40}},
       {{"C", 50}, {"C", 57}},
       DISCREPANCY_MINOR_BG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Table p_c = month_pivot("2024-03", c.contracts);
    const Table p_l = month_pivot("2024-03", c.ledger);
    EXPECT_EQ(tint_of(discrepancy_colors(&p_c, &p_l, "2024-03"), "C"), c.tint);
  }
}

TEST(DiscrepancyColors, MonthMissingFromAPivot) {
  const Table p_c = month_pivot("2024-03", {{"C", 100}});
  const Table p_l = month_pivot("2024-02", {{"C", 100}});
  EXPECT_TRUE(discrepancy_colors(&p_c, &p_l, "2024-02").empty()) << "no contract column";
  EXPECT_EQ(tint_of(discrepancy_colors(&p_c, &p_l, "2024-03"), "C"), DISCREPANCY_MAJOR_BG)
      << "no ledger column: every contract customer counts as unmatched";
  EXPECT_TRUE(discrepancy_colors(&p_c, &p_l, "").empty());
}

TEST(DiscrepancyColors, AbsentPivotsTintNothing) {
  const Table p_l = month_pivot("2024-03", {{"C", 100}});
  EXPECT_TRUE(discrepancy_colors(nullptr, &p_l, "2024-03").empty());
  EXPECT_TRUE(discrepancy_colors(nullptr, nullptr, "2024-03").empty());
  // Unlike a null pivot, this one exists but lacks even the customer id column.
  const Table no_columns;
  EXPECT_TRUE(discrepancy_colors(&no_columns, &no_columns, "2024-03").empty());
}

// The tint is made off the GUI thread from the request and kept only for the very pivots and
// month it was made of.
TEST(DiscrepancyCache, HoldsTheTintOfThePivotsAndMonthItWasMadeFor) {
  const Table p_c = month_pivot("2024-03", {{"C", 100}, {"D", 100}});
  // C is off by 50 % and D matches, so the made tint holds a major colour for C.
  const Table p_l = month_pivot("2024-03", {{"C", 50}, {"D", 100}});
  DiscrepancyCache cache;

  DiscrepancyCache::Request first = cache.request(&p_c, &p_l, "2024-03");
  EXPECT_EQ(first.held, nullptr);
  const std::shared_ptr<const DiscrepancyColors> made = first.colors();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*made, discrepancy_colors(&p_c, &p_l, "2024-03"));
  EXPECT_EQ(tint_of(*made, "C"), DISCREPANCY_MAJOR_BG);
  // The request is moved into the cache and must not be used afterwards; `made` keeps its own
  // share for the pointer comparisons below.
  cache.remember(std::move(first), made);

  EXPECT_EQ(cache.request(&p_c, &p_l, "2024-03").held, made) << "same pivots, same month";
  // When a tint is held, colors() hands back that same object instead of computing an equal one.
  EXPECT_EQ(cache.request(&p_c, &p_l, "2024-03").colors(), made);
  EXPECT_EQ(cache.request(&p_c, &p_l, "2024-02").held, nullptr) << "another month";
  const Table same_figures = month_pivot("2024-03", {{"C", 50}, {"D", 100}});
  EXPECT_EQ(cache.request(&p_c, &same_figures, "2024-03").held, nullptr)
      << "a pivot made again is not taken for the one the tint was made of";
  EXPECT_EQ(cache.request(&p_c, nullptr, "2024-03").held, nullptr) << "a pivot gone";
}

}  // namespace
}  // namespace corvanta
