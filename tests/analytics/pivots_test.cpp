/*
 * Pins the pivots built from ledger postings and contract lines, and the month-over-month changes,
 * on small tables whose results can be worked out by hand. Helpers turn one struct per row into
 * columns, the code under test heals, filters, groups and sums them, and the tests read the result
 * back by column. Ledger amounts change sign on the way, so a posting of -5 shows as 5, while
 * contract amounts keep theirs. Row order is part of each expected result, because the pivots come
 * out sorted by their key columns.
 */
#include "analytics/pivots.h"

#include <gtest/gtest.h>

#include "core/definitions.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

// The key columns in the order they lead the ledger pivot, which is also the order its rows are
// sorted by. The last name is the dotted one that ledger() uses; a table without that column gets
// the undotted name instead.
const std::vector<std::string> kKeys{"customer_id", "customer_name", "contract_id", "contract_name",
                                     "reference_no."};

// One posting per row: account, amount, customer id and name, contract id and name, date, ref.
struct Posting {
  // Some tests fill this struct with bare braces, so the order of the fields must stay that of the
  // values and names in ledger(). All have the same type, and a swap would compile.
  Value account, amount, customer_id, customer_name, contract_id, contract_name, date, ref;
};

// Turns the rows into eight columns. The values and the names are matched by position alone, so
// both arrays must change together.
Table ledger(const std::vector<Posting>& postings) {
  Cells cols[8];
  for (const Posting& p : postings) {
    const Value values[8] = {p.account,     p.amount,        p.customer_id, p.customer_name,
                             p.contract_id, p.contract_name, p.date,        p.ref};
    for (int c = 0; c < 8; ++c) cols[c].push_back(values[c]);
  }
  const char* names[8] = {"account",     "amount",        "customer_id",  "customer_name",
                          "contract_id", "contract_name", "posting_date", "reference_no."};
  Table t;
  for (int c = 0; c < 8; ++c) t.add_column(names[c], cols[c]);
  return t;
}

// Postings made here share customer name, contract name and, by default, date, contract and
// reference, so those of one customer fall into one pivot row unless a test varies a key. A test
// that needs another customer name, or an amount that is not a number, has to spell out the whole
// struct.
Posting posting(Value account, double amount, Value customer, Value date = T("2024-01-15"),
                Value contract = T("K1"), Value ref = T("R1")) {
  return {account, R(amount), customer, T("Acme"), contract, T("Main"), date, ref};
}

// Tells months from keys by the dash, which works because no key column has one in its name.
std::vector<std::string> month_names(const Table& t) {
  std::vector<std::string> out;
  for (const std::string& n : t.names()) {
    if (n.find('-') != std::string::npos) out.push_back(n);
  }
  return out;
}

// Each amount is a different power of two, so a sum shows which postings were counted: 19 is 1 + 2
// + 16. The suffix "-200" is cut off and the integer 40101 matches the text, but the account with
// a leading blank (4) and the null one (8) stay out.
TEST(BuildLedgerPivot, BaseAccountsAreMatchedExactly) {
  const Table rows = ledger({
      posting(T("40101-200"), -1, T("C1")),
      posting(I(40101), -2, T("C1")),
      posting(T(" 40101"), -4, T("C1")),
      posting(N, -8, T("C1")),
      posting(T("40202"), -16, T("C1")),
  });
  const Table p = build_ledger_pivot(rows);  // MS accounts: 40101 and 40202 among them
  ASSERT_EQ(p.rows(), 1U);
  EXPECT_DOUBLE_EQ(p.column("2024-01")[0].as_real(), 19.0);
  // A given account set replaces the default one, which leaves just the posting of 16.
  const std::vector<std::string> only_40202{"40202"};
  EXPECT_DOUBLE_EQ(build_ledger_pivot(rows, only_40202).column("2024-01")[0].as_real(), 16.0);
}

TEST(BuildLedgerPivot, KeysHealedAndMissingCustomersDropped) {
  Table rows = ledger({
      posting(I(40101), -1, N),                            // no customer: left out
      posting(I(40101), -2, T("")),                        // "Missing ID"
      posting(I(40101), -4, T("C1"), T("2024-01-15"), N),  // no contract
      posting(I(40101), -8, T("C1"), T("2024-01-15"), N, T("R2")),
  });
  // The second posting without a contract lends no name: contract names are borrowed by id and
  // a null id borrows nothing.
  rows.mutable_column("contract_name")[2] = N;
  // A null customer drops the posting, so 1 appears nowhere, while an empty one is kept as
  // "Missing ID". Both postings without a contract become "Uncategorized", and the contract name
  // then orders them: "Main" with 8 comes before "Uncategorized" with 4.
  const Table p = build_ledger_pivot(rows);
  ASSERT_EQ(std::vector<std::string>(p.names().begin(), p.names().begin() + 5), kKeys);
  EXPECT_EQ(texts(p, "customer_id"), (std::vector<std::string>{"C1", "C1", "Missing ID"}));
  EXPECT_EQ(texts(p, "contract_id"),
            (std::vector<std::string>{"Uncategorized", "Uncategorized", "K1"}));
  EXPECT_EQ(texts(p, "contract_name"), (std::vector<std::string>{"Main", "Uncategorized", "Main"}));
  EXPECT_EQ(numbers(p, "2024-01"), (std::vector<double>{8.0, 4.0, 2.0}));
}

TEST(BuildLedgerPivot, SumsPerKeyAndMonthWithZeroFill) {
  const Table rows = ledger({
      posting(I(40101), -100, T("C1"), T("2024-01-15")),
      posting(I(40101), -50, T("C1"), T("2024-01-20")),
      posting(I(40101), 25, T("C1"), T("2024-03-02")),
      posting(I(40101), -7, T("C2"), T("2024-03-02")),
      {I(40101), T("n/a"), T("C3"), T("Cee"), T("K3"), T("Three"), T("2024-01-01"), T("R3")},
      posting(I(40101), -99, T("C4"), T("someday")),  // undated: no row
      {I(40101), R(-5), T("C1"), T("Acme Ltd"), T("K1"), T("Main"), T("2024-01-15"), T("R1")},
  });
  const Table p = build_ledger_pivot(rows);
  // February gets no column, because months come from the postings found and gaps between them are
  // not filled.
  EXPECT_EQ(month_names(p), (std::vector<std::string>{"2024-01", "2024-03"}));
  // Two names of one customer id are two rows; an unreadable amount still makes its row.
  EXPECT_EQ(texts(p, "customer_id"), (std::vector<std::string>{"C1", "C1", "C2", "C3"}));
  EXPECT_EQ(texts(p, "customer_name"),
            (std::vector<std::string>{"Acme", "Acme Ltd", "Acme", "Cee"}));
  // The first 150 is 100 + 50 with the sign turned. The 5 has the same customer, contract and
  // reference but stands apart under "Acme Ltd". C3 has a row of zeros for its unreadable amount.
  EXPECT_EQ(numbers(p, "2024-01"), (std::vector<double>{150.0, 5.0, 0.0, 0.0}));
  EXPECT_EQ(numbers(p, "2024-03"), (std::vector<double>{-25.0, 0.0, 7.0, 0.0}));
}

TEST(BuildLedgerPivot, RowsAscendWithNumbersBeforeTexts) {
  const Table rows = ledger({
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), T("R-b")),
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), I(10)),
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), R(2.0)),
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), I(2)),
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), N),
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), T("R-B")),
      posting(I(40101), -1, T("C10"), T("2024-01-15")),
      posting(I(40101), -1, T("C9"), T("2024-01-15")),
  });
  const Table p = build_ledger_pivot(rows);
  // Customer ids are compared as texts, so C10 precedes C9.
  EXPECT_EQ(texts(p, "customer_id"),
            (std::vector<std::string>{"C1", "C1", "C1", "C1", "C1", "C10", "C9"}));
  // 2.0 and 2 are one key (shown as first read); numbers first, then texts by character code.
  EXPECT_EQ(texts(p, "reference_no."),
            (std::vector<std::string>{"2.0", "10", "Missing Info", "R-B", "R-b", "R1", "R1"}));
  // The leading 2 is the sum of the postings with references 2.0 and 2. The null reference becomes
  // the text "Missing Info" and so sorts after the numbers.
  EXPECT_EQ(numbers(p, "2024-01"), (std::vector<double>{2, 1, 1, 1, 1, 1, 1}));
}

TEST(BuildLedgerPivot, DateLayoutFollowsTheFirstPosting) {
  const Table rows = ledger({
      posting(I(40101), -1, T("C1"), T("2024-01-15")),
      posting(I(40101), -2, T("C1"), T("2024-02-03")),
      posting(I(40101), -4, T("C1"), T("03/02/2024")),
  });
  const Table p = build_ledger_pivot(rows);
  // Read alone, the last date would be March 2024. Under the ISO layout set by the first posting
  // it has no month, so its posting is dropped and the 4 shows up in no column.
  EXPECT_EQ(month_names(p), (std::vector<std::string>{"2024-01", "2024-02"}));
  EXPECT_EQ(numbers(p, "2024-02"), (std::vector<double>{2.0}));
}

TEST(BuildLedgerPivot, NoAllowedPostingGivesKeyColumnsOnly) {
  // Account 99999 is not in the default set. The result still has its five key columns, so callers
  // can look them up without a special case for an empty pivot.
  const Table rows = ledger({posting(I(99999), -1, T("C1"))});
  const Table p = build_ledger_pivot(rows);
  EXPECT_EQ(p.names(), kKeys);
  EXPECT_EQ(p.rows(), 0U);
}

TEST(BuildLedgerPivot, WithoutReferenceColumnAllPostingsOfAContractShareOneRow) {
  Table rows = ledger({
      posting(I(40101), -1, T("C1"), T("2024-01-15"), T("K1"), T("R1")),
      posting(I(40101), -2, T("C1"), T("2024-01-15"), T("K1"), T("R2")),
  });
  rows.drop_column("reference_no.");
  // With the column gone, each posting gets the same filler as reference, so R1 and R2 no longer
  // split the contract and 1 + 2 sum to 3 in one row.
  const Table p = build_ledger_pivot(rows);
  EXPECT_EQ(p.name(4), "reference_no");
  EXPECT_EQ(texts(p, "reference_no"), (std::vector<std::string>{"Missing Info"}));
  EXPECT_EQ(numbers(p, "2024-01"), (std::vector<double>{3.0}));
}

TEST(BuildLedgerPivot, LeavesItsInputUnchangedAndFailsWithoutRequiredColumns) {
  // A null and an empty customer id are both values that healing deals with, so a pivot that
  // healed its input in place would show up in the comparison below.
  const Table rows = ledger({posting(I(40101), -1, N), posting(I(40101), -1, T(""))});
  const Table before = rows;
  (void)build_ledger_pivot(rows);
  EXPECT_EQ(rows, before);
  // Each of these columns is dropped alone from a fresh copy, so a failure can only come from that
  // column. Unlike the reference, they have no filler.
  for (std::string_view column : {"account", "posting_date", "amount"}) {
    Table missing = rows;
    missing.drop_column(column);
    EXPECT_THROW((void)build_ledger_pivot(missing), TableError) << column;
  }
}

TEST(CalculateMomDiff, ChangesAgainstThePreviousMonthColumnPresent) {
  const Table pivot = make_table({
      {"customer_id", {T("C1"), T("C2")}},
      {"2024-01", {R(100), R(0)}},
      {"2024-03", {R(150), R(10)}},
      {"2024-04", {R(150), R(0)}},
  });
  const Table diff = calculate_mom_diff(pivot);
  EXPECT_EQ(diff.names(), pivot.names());
  EXPECT_EQ(numbers(diff, "2024-01"), (std::vector<double>{100, 0}));
  // February is absent, so March is measured against January: 150 - 100 = 50. The first month has
  // nothing before it and keeps its own values.
  EXPECT_EQ(numbers(diff, "2024-03"), (std::vector<double>{50, 10}));
  EXPECT_EQ(numbers(diff, "2024-04"), (std::vector<double>{0, -10}));
  EXPECT_EQ(diff.column("customer_id"), pivot.column("customer_id"));
}

TEST(CalculateMomDiff, KeyColumnsComeFirstAndEmptyTablesStayEmpty) {
  const Table odd = make_table({{"2024-01", {R(1)}}, {"customer_id", {T("C1")}}});
  // The month stands first in the input, yet the key column is moved ahead of it.
  EXPECT_EQ(calculate_mom_diff(odd).names(), (std::vector<std::string>{"customer_id", "2024-01"}));
  EXPECT_EQ(calculate_mom_diff(Table{}).cols(), 0U);
  const Table keys_only = make_table({{"customer_id", {T("C1")}}});
  EXPECT_EQ(calculate_mom_diff(keys_only), keys_only);
}

TEST(CalculateMomDiff, LargePivotsGiveTheSameChangesAndTheEarliestFailure) {
  // Enough rows for the months to be computed side by side.
  constexpr std::size_t kRows = 120'000;
  Cells ids, jan, feb, mar;
  for (std::size_t r = 0; r < kRows; ++r) {
    ids.push_back(Value::integer(static_cast<std::int64_t>(r)));
    jan.push_back(R(static_cast<double>(r % 7)));
    feb.push_back(R(static_cast<double>(r % 5) * 1.5));
    mar.push_back(R(static_cast<double>(r % 3) - 2.0));
  }
  Table pivot =
      make_table({{"customer_id", ids}, {"2024-01", jan}, {"2024-02", feb}, {"2024-03", mar}});
  const Table diff = calculate_mom_diff(pivot);
  // The values repeat every 7, 5 and 3 rows, and 997 shares no factor with these. The 121 rows
  // sampled therefore meet all 105 combinations. Exact comparison works because the values are
  // whole numbers or halves, which a double holds without rounding.
  for (std::size_t r = 0; r < kRows; r += 997) {
    EXPECT_EQ(diff.at(r, 2).as_real(), feb[r].as_real() - jan[r].as_real()) << r;
    EXPECT_EQ(diff.at(r, 3).as_real(), mar[r].as_real() - feb[r].as_real()) << r;
  }
  // Texts in two months: the failure names the earlier one, as a pass in order would.
  pivot.mutable_column("2024-03")[kRows - 1] = T("x");
  // The later month is spoiled first and both texts sit in the last row, so neither the order of
  // writing nor the row can explain why February is the one named.
  pivot.mutable_column("2024-02")[kRows - 1] = T("y");
  try {
    (void)calculate_mom_diff(pivot);
    FAIL() << "no failure";
  } catch (const TableError& e) {
    EXPECT_EQ(std::string(e.what()), "non-numeric value in column '2024-02'");
  }
}

// One contract line per row.
struct Line {
  // The columns that tests vary; contracts() fills the rest with constants. The order is that of
  // the braces in line(), not that of the table's columns.
  Value customer_id, line_number, item, date, amount, status, mrr_category;
};

// Customer name, contract id and contract name are the same on each line, so lines of one customer
// are told apart in the pivot by line number alone.
Table contracts(const std::vector<Line>& lines) {
  Cells cols[11];
  for (const Line& l : lines) {
    const Value values[11] = {l.customer_id, T("Acme"), T("K1"),  T("Main"), l.line_number, l.item,
                              T("desc"),     l.date,    l.amount, l.status,  l.mrr_category};
    for (int c = 0; c < 11; ++c) cols[c].push_back(values[c]);
  }
  const char* names[11] = {
      "customer_id", "customer_name", "contract_id",      "contract_name",
      "line_number", "item",          "item_description", "scheduled_posting_date",
      "amount",      "status",        "mrr_category"};
  Table t;
  for (int c = 0; c < 11; ++c) t.add_column(names[c], cols[c]);
  return t;
}

// The defaults pass both the item and the status filter and have a readable date, so a line is
// dropped only for what a test changes. The customer id is fixed here; a test that needs another
// edits the column afterwards.
Line line(Value line_number, Value item = T("L203"), Value status = T("Active"),
          Value date = T("2024-01-01"), Value amount = R(10), Value category = T("Quantity")) {
  return {T("C1"), line_number, item, date, amount, status, category};
}

TEST(PreprocessContracts, ItemAndStatusFilters) {
  const Table rows = contracts({
      line(I(1)),
      line(I(2), T("I904")),  // excluded item
      line(I(3), N),          // null item stays
      line(I(4), T("L203"), N),
      line(I(5), T("L203"), T("Terminated")),
      line(I(6), T("L203"), T(" TERMINATED ")),
      line(I(7), T("L203"), T("terminated early")),
      line(I(8), I(42)),
  });
  // The status is compared whole, ignoring case and outer blanks: " TERMINATED " goes, "terminated
  // early" stays. A null status or item is no reason to drop a line.
  EXPECT_EQ(texts(_preprocess_contracts_df(rows), "line_number"),
            (std::vector<std::string>{"1", "3", "4", "7", "8"}));

  std::vector<std::string> seen;
  // Gets the whole item column at once and returns one flag per item, in the same order. It
  // replaces the default exclusion instead of adding to it, which is why the I904 line is kept
  // below.
  const ItemFilter only_i904_and_42 = [&](const Cells& items) {
    std::vector<char> keep;
    for (const Value& v : items) {
      seen.push_back(v.is_null() ? "<null>" : std::string(v.as_text()));
      keep.push_back(v == T("I904") || v == T("42"));
    }
    return keep;
  };
  EXPECT_EQ(texts(_preprocess_contracts_df(rows, only_i904_and_42), "line_number"),
            (std::vector<std::string>{"2", "8"}));
  // The filter sees item texts, integers as digits and nulls as nulls.
  EXPECT_EQ(seen[2], "<null>");
  // Index 7 is the eighth line only because the filter is handed all eight, including the
  // terminated fifth and sixth. Dropping those before the call would shift the positions.
  EXPECT_EQ(seen[7], "42");
}

TEST(PreprocessContracts, MonthAmountHealingAndTextColumns) {
  Table rows = contracts({
      line(I(1), T("L203"), T("Active"), T("2024-01-15"), T("1,250.50"), N),
      line(N, T("L203"), T("Active"), T("not a date")),
      line(N, T("L203"), T("Active"), T("2024-02-01"), T("oops"), I(3)),
  });
  rows.mutable_column("customer_id")[2] = N;
  const Table before = rows;
  const Table prepared = _preprocess_contracts_df(rows);
  EXPECT_EQ(rows, before);
  // The second line goes because its date has no month. The third has a readable date and stays,
  // although its amount cannot be read and counts as zero.
  ASSERT_EQ(prepared.rows(), 2U);
  EXPECT_EQ(prepared.name(prepared.cols() - 1), "month");
  EXPECT_EQ(texts(prepared, "month"), (std::vector<std::string>{"2024-01", "2024-02"}));
  EXPECT_EQ(numbers(prepared, "amount"), (std::vector<double>{1250.5, 0.0}));
  EXPECT_EQ(texts(prepared, "customer_id"), (std::vector<std::string>{"C1", "Missing Info"}));
  // Healing fills only the null, so the column then holds an integer beside a text. The category
  // is treated differently: null becomes an empty text and the number 3 becomes "3".
  EXPECT_EQ(prepared.column("line_number"), (Cells{I(1), T("Missing Info")}));
  EXPECT_EQ(prepared.column("mrr_category"), (Cells{T(""), T("3")}));
}

TEST(PreprocessContracts, AbsentTextColumnsAreAddedAndRequiredColumnsFail) {
  Table rows = contracts({line(I(1))});
  rows.drop_column("mrr_category");
  rows.drop_column("item_description");
  const Table prepared = _preprocess_contracts_df(rows);
  // An absent text column is added with empty texts, the same value a null category gets, so later
  // grouping can rely on the column being there.
  EXPECT_EQ(prepared.column("mrr_category"), (Cells{T("")}));
  EXPECT_EQ(prepared.column("item_description"), (Cells{T("")}));
  // No filler could stand in for a date or an amount, so a table without one of them is refused.
  for (std::string_view column : {"scheduled_posting_date", "amount"}) {
    Table missing = contracts({line(I(1))});
    missing.drop_column(column);
    EXPECT_THROW((void)_preprocess_contracts_df(missing), TableError) << column;
  }
}

TEST(BuildContractOutputs, PivotAndDetailCoverTheSameLines) {
  const Table rows = contracts({
      line(I(10), T("L203"), T("Active"), T("2024-01-01"), R(5)),
      line(I(2), T("L203"), T("Active"), T("2024-01-01"), R(1)),
      line(I(2), T("L203"), T("Active"), T("2024-01-20"), R(2)),
      line(I(2), T("L203"), T("Active"), T("2024-01-20"), R(4), T("Pricing")),
      line(N, T("L203"), T("Active"), T("2024-02-01"), R(8), N),
      line(I(3), T("I904"), T("Active"), T("2024-02-01"), R(99)),
      line(I(4), T("L203"), T("Active"), T("no date"), R(99)),
  });
  // Both results come from the same prepared lines, so their totals agree: 7 + 5 + 8 in the pivot
  // and 4 + 3 + 5 + 8 in the detail are both 20. The two amounts of 99 belong to an excluded item
  // and an undated line and would stand out in either.
  const ContractOutputs out = build_contract_outputs(rows);
  const std::vector<std::string> index(CONTRACT_INDEX_COLS.begin(), CONTRACT_INDEX_COLS.end());
  std::vector<std::string> expected_names = index;
  expected_names.insert(expected_names.end(), {"2024-01", "2024-02"});
  EXPECT_EQ(out.p_c.names(), expected_names);
  // Line numbers are sorted as numbers, 2 before 10, with the text filler for the null one after
  // them.
  EXPECT_EQ(out.p_c.column("line_number"), (Cells{I(2), I(10), T("Missing Info")}));
  // The 7 is 1 + 2 + 4: the category is not a key of the pivot, so Pricing and Quantity merge
  // here.
  EXPECT_EQ(numbers(out.p_c, "2024-01"), (std::vector<double>{7, 5, 0}));
  EXPECT_EQ(numbers(out.p_c, "2024-02"), (std::vector<double>{0, 0, 8}));

  EXPECT_EQ(out.detail.names(),
            (std::vector<std::string>{"customer_id", "customer_name", "contract_id",
                                      "contract_name", "line_number", "mrr_category",
                                      "item_description", "month", "amount"}));
  // Same line and month with different categories stay apart; same everything sums.
  EXPECT_EQ(out.detail.column("line_number"), (Cells{I(2), I(2), I(10), T("Missing Info")}));
  EXPECT_EQ(texts(out.detail, "mrr_category"),
            (std::vector<std::string>{"Pricing", "Quantity", "Quantity", ""}));
  EXPECT_EQ(numbers(out.detail, "amount"), (std::vector<double>{4, 3, 5, 8}));
}

TEST(BuildContractOutputs, NothingLeftGivesEmptyShapes) {
  const ContractOutputs out = build_contract_outputs(contracts({line(I(1), T("I904"))}));
  // The pivot makes a column for each month found, so with no lines only its five keys remain. The
  // detail holds month and amount as ordinary columns and keeps all nine.
  EXPECT_EQ(out.p_c.cols(), 5U);
  EXPECT_EQ(out.p_c.rows(), 0U);
  EXPECT_EQ(out.detail.cols(), 9U);
  EXPECT_EQ(out.detail.rows(), 0U);
}

TEST(PivotContractLines, MatchesTheWindowWidePivotOfTheSameLines) {
  const Table rows = contracts({line(I(1)), line(I(2), T("L203"), T("Active"), T("2024-03-01"))});
  // The lines must be prepared first, as the pivot needs the month column added there. Comparing
  // whole tables covers column names and row order as well as the sums.
  EXPECT_EQ(pivot_contract_lines(_preprocess_contracts_df(rows)), build_contract_outputs(rows).p_c);
}

}  // namespace
}  // namespace corvanta
