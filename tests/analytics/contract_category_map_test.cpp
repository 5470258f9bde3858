/*
 * Checks the month-by-month change codes given to customer and contract pairs, first from contract
 * detail lines and then from ledger differences. The two rule functions are tested alone at the
 * start, so a failure there helps explain failures further down. The map tests then build a detail
 * table row by row, turn it into a map over a month list and read codes back. The ledger tests
 * cover the second stage, which edits an existing map in place, using maps written by hand or
 * built by the first stage. Shared months run from January 2023 to March 2024, and an establishing
 * contract keeps a customer from counting as new.
 */
#include <gtest/gtest.h>

#include <string>

#include "analytics/categories.h"
#include "analytics/category_rules.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

// "YYYY-MM" of the month `offset` months after January 2023.
MonthLabel month_at(int offset) {
  // Offset 14 gives month 1 + 2 = 3 and year 2023 + 1, so "2024-03". The offset must not be
  // negative: -1 % 12 is -1 in C++, which would make month 0.
  const int month = 1 + offset % 12;
  return std::to_string(2023 + offset / 12) + (month < 10 ? "-0" : "-") + std::to_string(month);
}

std::vector<MonthLabel> month_range(int first, int count) {
  std::vector<MonthLabel> out;
  for (int i = 0; i < count; ++i) out.push_back(month_at(first + i));
  return out;
}

// Builds a contract detail table row by row.
class Detail {
 public:
  // Pushes one value onto each of the nine columns, so they stay equally long. The push order must
  // match the names listed in table(), because the two are paired by position only. A category
  // left out is stored as an empty text, not as a null.
  Detail& add(std::string_view customer, std::string_view contract, Value line,
              const MonthLabel& month, double amount, std::string_view category = "",
              std::string_view description = "desc") {
    cols_[0].push_back(T(customer));
    cols_[1].push_back(T(customer_name_));
    cols_[2].push_back(T(contract));
    cols_[3].push_back(T("contract"));
    cols_[4].push_back(line);
    cols_[5].push_back(T(category));
    cols_[6].push_back(T(description));
    cols_[7].push_back(T(month));
    cols_[8].push_back(R(amount));
    return *this;
  }
  // The customer name of the rows added from now on.
  Detail& customer_name(std::string_view name) {
    // Copied into a string of the builder, so the caller's text need not outlive the call. Rows
    // already added keep the name they were given.
    customer_name_ = name;
    return *this;
  }
  // Activity in the twelve months of 2023 on a contract of its own, so the customer is not new.
  Detail& establish(std::string_view customer) {
    // An amount of 1.0 lies well above the 0.01 limit for an active month. Using contract "KF"
    // leaves the pairs under test without any history of their own, so their first amount still
    // counts as a rise from zero.
    for (const MonthLabel& m : month_range(0, 12)) add(customer, "KF", I(1), m, 1.0);
    return *this;
  }
  // Copies the columns, so the builder stays usable afterwards. With no rows added it gives nine
  // empty columns, which is what the empty-input tests need.
  [[nodiscard]] Table table() const {
    static const char* names[9] = {"customer_id",      "customer_name", "contract_id",
                                   "contract_name",    "line_number",   "mrr_category",
                                   "item_description", "month",         "amount"};
    Table t;
    for (int c = 0; c < 9; ++c) t.add_column(names[c], cols_[c]);
    return t;
  }

 private:
  // One entry per column, in the order of the names in table().
  Cells cols_[9];
  std::string customer_name_ = "name";
};

// The month list: 2023 (the establishing year) and the first three months of 2024.
const std::vector<MonthLabel> kMonths = month_range(0, 15);
// Months 13 to 15 of the list. Each has a month before it, so a change in January 2024 is measured
// against December 2023.
const MonthLabel kJan = month_at(12), kFeb = month_at(13), kMar = month_at(14);

// Reads one code through code(). Tests that must tell a stored zero from a month with no entry use
// find() and look at the month codes themselves.
CategoryCode code_of(const CategoryMap& map, const MonthLabel& month,
                     std::string_view customer = "C1", std::string_view contract = "K1") {
  return map.code({std::string(customer), std::string(contract)}, month);
}

// The rows follow the precedence of the rules: new customer, drop to zero, BCO line, then ordinary
// line. Several rows set flags for more than one rule, so changing the order of the rules makes
// them fail.
TEST(ClassifyChange, CascadeInOrder) {
  struct Case {
    double diff;
    bool is_new, drops, bco;
    CategoryText text;
    CategoryCode expected;
  };
  using CT = CategoryText;
  // Among BCO lines the renewal texts fix the sign themselves: an upgrade gives 25 even with a
  // difference of -5, and a downgrade gives -25 with +5. The other BCO and ordinary codes take the
  // sign of the difference, so Quantity is 24 or -24 on a BCO line and 21 or -21 elsewhere. New
  // customers get 1 or 11 whatever the sign.
  const Case cases[] = {
      {-5, true, true, true, CT::DowngradeAtRenewal, 11},  // new customer beats everything
      {-5, true, true, false, CT::Quantity, 1},
      {-5, false, true, true, CT::UpgradeAtRenewal, -1},  // drop to zero, decreasing
      {5, false, true, false, CT::Quantity, 21},          // drop rule needs a decrease
      {-5, false, false, true, CT::UpgradeAtRenewal, 25},
      {5, false, false, true, CT::DowngradeAtRenewal, -25},
      {5, false, false, true, CT::Quantity, 24},
      {5, false, false, true, CT::Pricing, 23},
      {-5, false, false, true, CT::Quantity, -24},
      {-5, false, false, true, CT::Other, -23},
      {5, false, false, false, CT::Quantity, 21},
      {5, false, false, false, CT::Pricing, 22},
      {5, false, false, false, CT::Other, 2},
      {-5, false, false, false, CT::Quantity, -21},
      {-5, false, false, false, CT::Pricing, -22},
      {-5, false, false, false, CT::Other, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_change(c.diff, c.is_new, c.drops, {c.bco, c.text}), c.expected)
        << "diff " << c.diff << " new " << c.is_new << " drops " << c.drops << " bco " << c.bco
        << " text " << static_cast<int>(c.text);
  }
}

TEST(LineTraits, CategoryTextsAndBcoDescriptions) {
  // The text is trimmed and then compared whole and with its case, which is why " Quantity "
  // matches while "quantity" and "Quantity change" fall to Other.
  const std::pair<Value, CategoryText> texts[] = {
      {T(" Quantity "), CategoryText::Quantity},
      {T("quantity"), CategoryText::Other},
      {T("Quantity change"), CategoryText::Other},
      {T("Pricing"), CategoryText::Pricing},
      {T("Upgrade at Renewal"), CategoryText::UpgradeAtRenewal},
      {T("Downgrade at Renewal"), CategoryText::DowngradeAtRenewal},
      {N, CategoryText::Other},
  };
  for (const auto& [text, expected] : texts) {
    // The other argument is null, so each trait is checked without help from its neighbour.
    EXPECT_EQ(line_traits(text, N).category, expected) << text_form_string(text);
  }
  // Here only the start of the text counts, after leading blanks and in either case. "RITM" alone
  // is enough, but the same letters later in the text are not.
  const std::pair<Value, bool> descriptions[] = {
      {T("  ritm0012345 extra seats"), true},
      {T("RITM"), true},
      {T("Seats RITM0012345"), false},
      {T("RIT"), false},
      {N, false},
  };
  for (const auto& [description, expected] : descriptions) {
    EXPECT_EQ(line_traits(N, description).bco, expected) << text_form_string(description);
  }
}

TEST(BuildContractCategoryMap, EmptyInputGivesEmptyMap) {
  // The detail table is passed by pointer and may be absent; a null pointer must give the same
  // result as a table without rows.
  EXPECT_TRUE(build_contract_category_map(nullptr, kMonths).empty());
  const Table no_rows = Detail().table();
  EXPECT_TRUE(build_contract_category_map(&no_rows, kMonths).empty());
}

TEST(BuildContractCategoryMap, EveryPairHoldsEveryMonthAndTheFirstMonthCarriesTheAmount) {
  Detail d;
  // A flat 100.0 in all fifteen months leaves one change to code: the first month has nothing
  // before it, so its whole amount counts as a rise, and "Quantity" turns that into 21.
  for (const MonthLabel& m : kMonths) d.add("C1", "K1", I(1), m, 100.0, "Quantity");
  const Table t = d.table();
  const CategoryMap map = build_contract_category_map(&t, kMonths);
  ASSERT_EQ(map.size(), 1U);
  const MonthCodes* codes = map.find({"C1", "K1"});
  // Stops the test here if the pair is absent, because the next lines dereference the pointer.
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes->size(), kMonths.size());
  EXPECT_EQ(codes->at(kMonths[0]), 21);  // 15 active months: not new
  for (std::size_t i = 1; i < kMonths.size(); ++i) EXPECT_EQ(codes->at(kMonths[i]), 0);
}

TEST(BuildContractCategoryMap, MonthOnlyTheLedgerHasDropsAndComesBack) {
  Detail d;
  // No row at all mentions February, so only the month list can bring it in. Its total is then 0
  // after 100, a drop coded -1, and March rises from 0 to 100 with no category, coded 2.
  d.establish("C1").add("C1", "K1", I(1), kJan, 100.0).add("C1", "K1", I(1), kMar, 100.0);
  const Table t = d.table();
  const CategoryMap map = build_contract_category_map(&t, kMonths);
  EXPECT_EQ(code_of(map, kFeb), -1);
  EXPECT_EQ(code_of(map, kMar), 2);
  // Months of the contracts outside the list take no part in the changes.
  const std::vector<MonthLabel> without_jan{kFeb, kMar};
  // With January left out, February is the first month and holds 0, so the earlier 100 causes no
  // drop. March still gets 2 and not 1, which shows that the active months of 2023 count towards
  // the customer's age even though this list leaves them out.
  const CategoryMap short_map = build_contract_category_map(&t, without_jan);
  EXPECT_EQ(short_map.find({"C1", "K1"})->size(), 2U);
  EXPECT_EQ(code_of(short_map, kFeb), 0);
  EXPECT_EQ(code_of(short_map, kMar), 2);
}

TEST(BuildContractCategoryMap, MovementThresholds) {
  Detail d;
  // The limit is inclusive: a rise from 0 to 0.01 is a movement, while one to 0.009 is coded 0.
  d.establish("C1").add("C1", "K1", I(1), kJan, 0.01).add("C1", "K2", I(1), kJan, 0.009);
  const Table t = d.table();
  const CategoryMap map = build_contract_category_map(&t, kMonths);
  EXPECT_EQ(code_of(map, kJan, "C1", "K1"), 2);
  EXPECT_EQ(code_of(map, kJan, "C1", "K2"), 0);
}

TEST(BuildContractCategoryMap, NewCustomerHasFewerThanTwelveActiveMonths) {
  Detail d;
  // C12: twelve active months. C11: eleven, plus one month of exactly 0.01, which is not active.
  for (const MonthLabel& m : month_range(0, 12)) d.add("C12", "K1", I(1), m, 5.0);
  for (const MonthLabel& m : month_range(0, 11)) d.add("C11", "K1", I(1), m, 5.0);
  d.add("C11", "K1", I(1), month_at(11), 0.01);
  // The flag belongs to the whole customer, decreases included: a new BCO line gets 11.
  d.add("C11", "K2", I(1), month_at(9), 50.0, "", "RITM001");
  // Both K2 months are already active through K1, so they do not lift C11 to twelve. The fall from
  // 50 to 20 still gets 11, because the new customer rule looks at neither sign nor size.
  d.add("C11", "K2", I(1), month_at(10), 20.0, "", "RITM001");
  const Table t = d.table();
  const CategoryMap map = build_contract_category_map(&t, kMonths);
  // C12 is not new even in its very first month, so active months are counted over the whole
  // history and not up to the month being coded.
  EXPECT_EQ(code_of(map, month_at(0), "C12"), 2);
  EXPECT_EQ(code_of(map, month_at(11), "C12"), 0);
  EXPECT_EQ(code_of(map, month_at(0), "C11"), 1);
  EXPECT_EQ(code_of(map, month_at(11), "C11"), 1);  // 5 -> 0.01 is a decrease of a new customer
  EXPECT_EQ(code_of(map, month_at(9), "C11", "K2"), 11);
  EXPECT_EQ(code_of(map, month_at(10), "C11", "K2"), 11);
}

TEST(BuildContractCategoryMap, DropToZeroThresholds) {
  Detail d;
  d.establish("C1");
  d.add("C1", "K1", I(1), kJan, 50.0).add("C1", "K1", I(1), kFeb, 0.005);  // drops
  d.add("C1", "K2", I(1), kJan, 50.0).add("C1", "K2", I(1), kFeb, 0.01);   // 0.01 is not zero
  // The fall of exactly 0.01 still meets the movement limit, hence -2 and not 0. It is no drop
  // because the earlier total must be above 0.01.
  d.add("C1", "K3", I(1), kJan, 0.01);  // Feb total 0 after exactly 0.01: no drop
  // Lines that cancel out: the pair total is 0, and the decreasing line is a loss.
  d.add("C1", "K4", I(1), kJan, 100.0).add("C1", "K4", I(1), kFeb, 100.0);
  d.add("C1", "K4", I(2), kFeb, -100.0);
  const Table t = d.table();
  const CategoryMap map = build_contract_category_map(&t, kMonths);
  EXPECT_EQ(code_of(map, kFeb, "C1", "K1"), -1);
  EXPECT_EQ(code_of(map, kFeb, "C1", "K2"), -2);
  EXPECT_EQ(code_of(map, kFeb, "C1", "K3"), -2);
  EXPECT_EQ(code_of(map, kFeb, "C1", "K4"), -1);
}

// When the lines of a pair move in different ways, the sizes of their changes are summed per code
// and rounded to two decimals. The code with the largest sum wins, and equal sums go to the code
// of the first line.
TEST(BuildContractCategoryMap, DominantCodeAndTies) {
  struct Change {
    Value line;
    std::string category;
    double jan, feb;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    CategoryCode expected;
  };
  // In the rounding cases 100.004 and 100.001 both become 100.00 and tie, while 100.006 becomes
  // 100.01 and wins. Where codes add up, 60 + 50 = 110 for code 2 beats 100 for -21. The February
  // total stays above 0.01 in every case, so a line that falls to 0 is coded by its category and
  // not as a drop.
  const std::vector<Case> cases{
      {"tie goes to the first line", {{I(1), "Quantity", 100, 200}, {I(2), "Pricing", 100, 0}}, 21},
      {"tie goes to the first line, reversed",
       {{I(1), "Pricing", 100, 0}, {I(2), "Quantity", 100, 200}},
       -22},
      {"sums equal after rounding tie",
       {{I(1), "Quantity", 0, 100.004}, {I(2), "Pricing", 200.001, 100}},
       21},
      {"larger rounded sum wins",
       {{I(1), "Quantity", 0, 100.001}, {I(2), "Pricing", 200.006, 100}},
       -22},
      {"halves round to even: 0.125 ties 0.12",
       {{I(1), "Pricing", 0.12, 0}, {I(2), "Quantity", 0, 0.125}},
       -22},
      {"changes of one code add up",
       {{I(1), "", 0, 60}, {I(2), "", 0, 50}, {I(3), "Quantity", 100, 0}},
       2},
      {"line order compares texts by character code: \"10\" before \"9\"",
       {{T("9"), "Quantity", 100, 200}, {T("10"), "Pricing", 100, 0}},
       -22},
      {"numbers come before texts in line order",
       {{T("1"), "Quantity", 100, 200}, {I(5), "Pricing", 100, 0}},
       -22},
  };
  for (const Case& c : cases) {
    Detail d;
    d.establish("C1");
    // Rows go in as listed, so the last two cases prove that ties follow the sorted line numbers
    // and not the input order: "9" is added first, yet "10" wins with -22.
    for (const Change& ch : c.changes) {
      // Both months carry the same category, so the expected code does not depend on which of the
      // two rows supplies it.
      d.add("C1", "K1", ch.line, kJan, ch.jan, ch.category);
      d.add("C1", "K1", ch.line, kFeb, ch.feb, ch.category);
    }
    const Table t = d.table();
    EXPECT_EQ(code_of(build_contract_category_map(&t, kMonths), kFeb), c.expected) << c.what;
  }
}

TEST(BuildContractCategoryMap, NamesAreNotPartOfTheLine) {
  Detail d;
  // If the name split the line, February would show one line losing 100 and another gaining 100,
  // and the code would not be 0.
  d.establish("C1").add("C1", "K1", I(1), kJan, 100.0);
  // The same line under another customer name in February: one line, no change.
  d.customer_name("Renamed Ltd").add("C1", "K1", I(1), kFeb, 100.0);
  const Table t = d.table();
  EXPECT_EQ(code_of(build_contract_category_map(&t, kMonths), kFeb), 0);
}

// A ledger difference table of (customer, contract, reference) rows over the given months.
Table ledger_diff(
    const std::vector<std::tuple<std::string, std::string, std::vector<double>>>& rows,
    const std::vector<MonthLabel>& months) {
  // Builds a wide table: five key columns, then one column per month named by its label. Each row
  // needs at least as many amounts as there are months, since they are read without a bounds
  // check. Rows of the same pair stay separate, so adding them up is left to the code under test.
  Cells cust, cust_name, contract, contract_name, ref;
  std::vector<Cells> values(months.size());
  for (const auto& [c, k, amounts] : rows) {
    cust.push_back(T(c));
    cust_name.push_back(T("name"));
    contract.push_back(T(k));
    contract_name.push_back(T("contract"));
    ref.push_back(T("R"));
    for (std::size_t m = 0; m < months.size(); ++m) values[m].push_back(R(amounts[m]));
  }
  Table t = make_table({{"customer_id", cust},
                        {"customer_name", cust_name},
                        {"contract_id", contract},
                        {"contract_name", contract_name},
                        {"reference_no.", ref}});
  for (std::size_t m = 0; m < months.size(); ++m) t.add_column(months[m], values[m]);
  return t;
}

TEST(AugmentCategoryMapFromLedger, FillsOnlyMonthsTheContractsLeaveAtZero) {
  const std::vector<MonthLabel> months{kJan, kFeb, kMar};
  CategoryMap map;
  map.assign({"C1", "K1"}, {{kJan, 21}, {kFeb, 0}, {kMar, 0}});
  map.assign({"C1", "K2"}, {{kJan, 0}, {kFeb, 0}, {kMar, 0}});
  // The amounts are already differences, so K2 is coded from 7 and -5 as they stand. K1 keeps its
  // 21 in January despite the -50, and its February sum of 5 gives 2. The March values of -0.005
  // are below the movement limit and leave the zeros alone.
  const Table diff = ledger_diff(
      {
          {"C1", "K1", {-50, 3, 0}},  // Feb: 3 + 2 from two references
          {"C1", "K1", {0, 2, -0.005}},
          {"C1", "K2", {7, -5, -0.005}},  // the first month holds the amount itself
          {"C2", "K9", {5, 0.004, 0}},    // ledger only
          {"C3", "K3", {0.004, 0, 0}},    // ledger only, nothing qualifies
          {"C2", "Uncategorized", {0, 0, -8}},
      },
      months);
  CategoryMap& same = augment_category_map_from_ledger(map, &diff, months);
  EXPECT_EQ(&same, &map);
  EXPECT_EQ(*map.find({"C1", "K1"}), (MonthCodes{{kJan, 21}, {kFeb, 2}, {kMar, 0}}));
  EXPECT_EQ(*map.find({"C1", "K2"}), (MonthCodes{{kJan, 2}, {kFeb, -2}, {kMar, 0}}));
  // A pair known only to the ledger gets just the months that qualify, without zeros for the
  // others: the 0.004 in February leaves no entry.
  EXPECT_EQ(*map.find({"C2", "K9"}), (MonthCodes{{kJan, 2}}));
  ASSERT_TRUE(map.contains({"C3", "K3"}));
  EXPECT_TRUE(map.find({"C3", "K3"})->empty());
  EXPECT_EQ(*map.find({"C2", "Uncategorized"}), (MonthCodes{{kMar, -2}}));
}

TEST(AugmentCategoryMapFromLedger, MonthsOutsideTheListAndEmptyInputsChangeNothing) {
  CategoryMap map;
  map.assign({"C1", "K1"}, {{kJan, 0}});
  // The copy must be taken before the calls, because the map passed in is edited in place.
  const CategoryMap before = map;
  const Table diff = ledger_diff({{"C1", "K1", {9}}}, {kJan});
  const std::vector<MonthLabel> other_months{kFeb};
  // The difference of 9 lies in January, which this list leaves out, so the zero stored there
  // stays and February is not added.
  EXPECT_EQ(augment_category_map_from_ledger(map, &diff, other_months), before);
  EXPECT_EQ(augment_category_map_from_ledger(map, nullptr, {kJan}), before);
  const Table no_rows = diff.without_rows();
  EXPECT_EQ(augment_category_map_from_ledger(map, &no_rows, {kJan}), before);
}

TEST(AugmentCategoryMapFromLedger, EmptyContractMapGivesEveryLedgerPairAnEntry) {
  const Table empty_detail = Detail().table();
  CategoryMap map = build_contract_category_map(&empty_detail, {kJan});
  // C1's difference is 0 and gives no code, but the pair still gets an entry, so the size is 2.
  const Table diff = ledger_diff({{"C1", "K1", {0}}, {"C2", "K2", {-4}}}, {kJan});
  augment_category_map_from_ledger(map, &diff, {kJan});
  EXPECT_EQ(map.size(), 2U);
  EXPECT_EQ(code_of(map, kJan, "C2", "K2"), -2);
}

TEST(AugmentCategoryMapFromLedger, SnapshotsTakenBeforeStayUnchanged) {
  CategoryMap contracts_only;
  contracts_only.assign({"C1", "K1"}, {{kJan, 0}});
  const auto snapshot = contracts_only.share({"C1", "K1"});
  // The original map and the snapshot must both keep their zero when this copy is filled. Were
  // entries shared between copies, writing a code into one directly would change all three.
  CategoryMap working = contracts_only;
  const Table diff = ledger_diff({{"C1", "K1", {5}}}, {kJan});
  augment_category_map_from_ledger(working, &diff, {kJan});
  EXPECT_EQ(code_of(working, kJan), 2);
  EXPECT_EQ(code_of(contracts_only, kJan), 0);
  EXPECT_EQ(snapshot->at(kJan), 0);
}

}  // namespace
}  // namespace corvanta
