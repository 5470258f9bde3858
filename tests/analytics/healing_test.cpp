/*
 * Checks three steps that prepare ledger and contract rows: filling gaps in id and name columns,
 * normalising key texts, and moving postings to the contract assigned to their customer and
 * reference. The filling edits its table in place, while the assignment step returns a new table.
 * Assignments are looked up by normalised reference and customer, and the last test uses the
 * normalising function itself to work out what a long ledger should become.
 */
#include "analytics/healing.h"

#include <gtest/gtest.h>

#include "core/task_pool.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

const std::vector<std::string> kLedgerKeys{"customer_id", "customer_name", "contract_id",
                                           "contract_name", "reference_no"};

TEST(HealAndFill, IdsBecomeTextsAndGapsBecomeSentinels) {
  // A true null and a null-like text end differently. A null customer id becomes "Missing Info"
  // and a null contract id "Uncategorized", but empty, "nan" and "None" texts become "Missing ID"
  // in both columns.
  Table t = make_table({
      {"customer_id", {N, T(""), I(1001), T("nan"), R(12.0), T("None")}},
      {"contract_id", {N, T("None"), I(7), T("K1"), T(""), T("nan")}},
  });
  const std::vector<std::string> keys{"customer_id", "contract_id"};
  heal_and_fill(t, keys);
  EXPECT_EQ(texts(t, "customer_id"),
            (std::vector<std::string>{"Missing Info", "Missing ID", "1001", "Missing ID", "12.0",
                                      "Missing ID"}));
  EXPECT_EQ(texts(t, "contract_id"), (std::vector<std::string>{"Uncategorized", "Missing ID", "7",
                                                               "K1", "Missing ID", "Missing ID"}));
  // The integer 1001 must have become a text value, not merely read the same when printed.
  EXPECT_TRUE(t.at(2, 0).is_text());
}

TEST(HealAndFill, NamesAreBorrowedFromTheFirstPresentNameOfTheId) {
  // Row 0 needs a name that first appears in row 1, so names have to be gathered before any gap is
  // filled. "Birch Ltd" shows that a name already present is not replaced by the first one, and C2
  // has no name to borrow.
  Table t = make_table({
      {"customer_id", {T("C1"), T("C1"), T("C1"), T("C1"), T("C2"), N, N}},
      {"customer_name", {N, T("Birch"), T("Birch Ltd"), T(""), N, T("Orphan"), N}},
      {"contract_id", {I(5), T("5"), N, N, T("K2"), T("K3"), T("K3")}},
      {"contract_name", {N, T("Five"), N, T("Loose"), N, N, N}},
  });
  const std::vector<std::string> keys{"customer_id", "customer_name", "contract_id",
                                      "contract_name"};
  heal_and_fill(t, keys);
  // A null name borrows; an empty name is not filled and ends as the sentinel; a null id borrows
  // nothing.
  EXPECT_EQ(texts(t, "customer_name"),
            (std::vector<std::string>{"Birch", "Birch", "Birch Ltd", "Missing Info", "Missing Info",
                                      "Orphan", "Missing Info"}));
  // The integer 5 matches the text "5"; null contract ids share no name with each other.
  EXPECT_EQ(texts(t, "contract_name"),
            (std::vector<std::string>{"Five", "Five", "Uncategorized", "Loose", "Uncategorized",
                                      "Uncategorized", "Uncategorized"}));
}

TEST(HealAndFill, GapIdsBecomeOneIdAndShareNames) {
  // Both ids turn into "Missing ID" before names are borrowed, so the second row finds "Shared"
  // under the same id. Healing names first would leave it without one.
  Table t = make_table({
      {"customer_id", {T(""), T("nan")}},
      {"customer_name", {T("Shared"), N}},
  });
  const std::vector<std::string> keys{"customer_id", "customer_name"};
  heal_and_fill(t, keys);
  EXPECT_EQ(texts(t, "customer_id"), (std::vector<std::string>{"Missing ID", "Missing ID"}));
  EXPECT_EQ(texts(t, "customer_name"), (std::vector<std::string>{"Shared", "Shared"}));
}

TEST(HealAndFill, AbsentKeyColumnsAreAppendedAndNumbersStay) {
  // Two of the four keys have no column here. They are appended in key order and filled with their
  // sentinels.
  Table t = make_table({
      {"customer_id", {T("C1"), T("C1")}},
      {"line_number", {I(7), N}},
  });
  const std::vector<std::string> keys{"customer_id", "line_number", "contract_name",
                                      "reference_no"};
  heal_and_fill(t, keys);
  EXPECT_EQ(t.names(), (std::vector<std::string>{"customer_id", "line_number", "contract_name",
                                                 "reference_no"}));
  // Only id columns are turned into texts, so this column ends with an integer beside a text.
  EXPECT_EQ(t.column("line_number"), (Cells{I(7), T("Missing Info")}));
  EXPECT_EQ(texts(t, "contract_name"),
            (std::vector<std::string>{"Uncategorized", "Uncategorized"}));
  EXPECT_EQ(texts(t, "reference_no"), (std::vector<std::string>{"Missing Info", "Missing Info"}));
}

TEST(HealAndFill, OnlyExactGapTextsCount) {
  // Filling neither trims nor ignores case: a single blank and "NaN" survive here, although _norm
  // treats both as gaps.
  Table t = make_table({{"customer_name", {T(" "), T("NaN"), T("none"), T("nan")}}});
  const std::vector<std::string> keys{"customer_name"};
  heal_and_fill(t, keys);
  EXPECT_EQ(texts(t, "customer_name"),
            (std::vector<std::string>{" ", "NaN", "none", "Missing Info"}));
}

TEST(Norm, TrimsAndMapsNullLikeTextsToTheToken) {
  // Trimming comes first, so blanks alone count as empty. The null-like texts are then matched
  // with their case, which is why "NaN" becomes the token and "none" stays. Numbers come back as
  // texts, 2.0 as "2.0".
  const Cells normed = _norm({N, T(""), T("  "), T("nan"), T("None"), T("NaN"), T("<NA>"),
                              T(" R-9 "), I(1001), R(2.0), T("none")},
                             "TOKEN");
  EXPECT_EQ(normed, (Cells{T("TOKEN"), T("TOKEN"), T("TOKEN"), T("TOKEN"), T("TOKEN"), T("TOKEN"),
                           T("TOKEN"), T("R-9"), T("1001"), T("2.0"), T("none")}));
}

// Each row tests one matching rule: a reference with blanks, another customer under the same
// reference, an integer id, a null and a "NaN" reference, and a null customer. The amounts all
// differ, so a change in row order would show.
Table ledger_rows() {
  return make_table({
      {"account", {I(40101), T("40202-1"), I(40101), I(40101), I(40101), I(40101), I(40101)}},
      {"amount", {R(-10), R(-20), R(-30), R(-40), R(-50), R(-60), R(-70)}},
      {"customer_id", {T("C1"), T("C1"), T("C2"), I(1001), T("C1"), T("C1"), N}},
      {"customer_name", {T("A"), T("A"), T("B"), T("D"), T("A"), T("A"), N}},
      {"contract_id", {T("K1"), N, T("K1"), N, N, N, N}},
      {"contract_name", {T("One"), N, T("One"), N, N, N, N}},
      {"posting_date",
       {T("2024-01-05"), T("2024-02-05"), T("2024-01-05"), T("2024-01-05"), T("2024-01-05"),
        T("2024-01-05"), T("2024-01-05")}},
      {"reference_no.", {T("R-9"), T(" R-9 "), T("R-9"), T("R-1"), N, T("NaN"), T("R-5")}},
  });
}

TEST(ApplyLedgerAssignments, EmptyMapOrMissingColumnsReturnTheRowsAsRead) {
  const Table rows = ledger_rows();
  EXPECT_EQ(apply_ledger_assignments(rows, {}), rows);
  // This assignment would move row 0 if all columns were there, so an unchanged table shows that
  // the missing column alone stops the step.
  const AssignmentMap one{{{"R-9", "C1"}, {"K7", "Seven"}}};
  Table no_ref = rows;
  no_ref.drop_column("reference_no.");
  EXPECT_EQ(apply_ledger_assignments(no_ref, one), no_ref);
  Table no_customer = rows;
  no_customer.drop_column("customer_id");
  EXPECT_EQ(apply_ledger_assignments(no_customer, one), no_customer);
}

TEST(ApplyLedgerAssignments, MovesEveryPostingOfTheCustomerAndReference) {
  // Keys are reference first, then customer. The gaps have different sentinels: "Missing Info"
  // stands for the reference and "Missing ID" for the customer.
  const AssignmentMap assignments{
      {{"R-9", "C1"}, {"K7", "Seven"}},
      {{"R-1", "1001"}, {"K8", "Eight"}},
      {{"Missing Info", "C1"}, {"K9", "Nine"}},
      {{"R-5", "Missing ID"}, {"K5", "Five"}},
  };
  const Table rows = ledger_rows();
  const Table out = apply_ledger_assignments(rows, assignments);
  EXPECT_EQ(out.names(), rows.names());
  // Rows 0 and 1 (one account each, blanks around the reference) move; C2's R-9 does not; the
  // integer id 1001 matches its text; null and "NaN" references match "Missing Info"; a null
  // customer matches "Missing ID".
  EXPECT_EQ(texts(out, "contract_id"),
            (std::vector<std::string>{"K7", "K7", "K1", "K8", "K9", "K9", "K5"}));
  EXPECT_EQ(texts(out, "contract_name"),
            (std::vector<std::string>{"Seven", "Seven", "One", "Eight", "Nine", "Nine", "Five"}));
  // Everything else stays as read, nulls included.
  for (std::string_view column :
       {"account", "amount", "customer_id", "customer_name", "posting_date", "reference_no."}) {
    // Normalising serves the lookup only: the reference " R-9 " must come back with its blanks and
    // the customer id 1001 as an integer.
    EXPECT_EQ(out.column(column), rows.column(column)) << column;
  }
}

TEST(ApplyLedgerAssignments, UnmatchedPostingsKeepNullContracts) {
  const AssignmentMap assignments{{{"R-404", "C1"}, {"K7", "Seven"}}};
  const Table out = apply_ledger_assignments(ledger_rows(), assignments);
  EXPECT_EQ(out, ledger_rows());
  // A null contract stays null here; this step does not put in "Uncategorized".
  EXPECT_TRUE(out.at(1, out.index("contract_id")).is_null());
}

TEST(ApplyLedgerAssignments, StoredKeysAreNormalisedLikeThePostings) {
  // Keys stored with blanks, or with a null-like reference, still move their postings.
  const AssignmentMap assignments{
      {{" R-9 ", " C1 "}, {"K7", "Seven"}},
      {{"NaN", "C1"}, {"K9", "Nine"}},
      {{"R-1", " 1001"}, {"K8", "Eight"}},
  };
  // Both sides are trimmed before they meet, so the stored " 1001" finds the integer 1001. The
  // last posting has reference R-5, which no key names, and keeps its null contract.
  const Table out = apply_ledger_assignments(ledger_rows(), assignments);
  EXPECT_EQ(texts(out, "contract_id"),
            (std::vector<std::string>{"K7", "K7", "K1", "K8", "K9", "K9", "<null>"}));
}

TEST(ApplyLedgerAssignments, KeyStoredExactlyWinsOverOneThatMeetsItAfterTrimming) {
  // All three keys become R-9 and C1 after trimming. In text order one loose key sorts before the
  // exact one and the other after it, so simply keeping the first or the last would give K1 or K3.
  const AssignmentMap assignments{
      {{" R-9", "C1"}, {"K1", "Loose"}},
      {{"R-9", "C1"}, {"K2", "Exact"}},
      {{"R-9 ", "C1"}, {"K3", "Loose too"}},
  };
  const Table out = apply_ledger_assignments(ledger_rows(), assignments);
  EXPECT_EQ(out.at(0, out.index("contract_id")), T("K2"));
}

TEST(ApplyLedgerAssignments, CustomerIdsMatchByTheirTextForm) {
  // 1001.0 reads "1001.0", so it is not the stored customer "1001" although it equals 1001.
  const Table rows = make_table({
      {"customer_id", {R(1001.0), I(1001)}},
      {"contract_id", {N, N}},
      {"contract_name", {N, N}},
      {"reference_no.", {T("R-1"), T("R-1")}},
  });
  // Comparing by number would move both rows; only the second may move.
  const Table out = apply_ledger_assignments(rows, {{{"R-1", "1001"}, {"K8", "Eight"}}});
  EXPECT_EQ(texts(out, "contract_id"), (std::vector<std::string>{"<null>", "K8"}));
}

TEST(ApplyLedgerAssignments, PlainReferenceColumnIsUsedWhenTheDottedOneIsAbsent) {
  const Table rows = make_table({
      {"customer_id", {T("C1")}},
      {"contract_id", {N}},
      {"contract_name", {N}},
      {"reference_no", {I(77)}},
  });
  // The integer reference 77 is matched by its text, as customer ids are.
  const Table out = apply_ledger_assignments(rows, {{{"77", "C1"}, {"K7", "Seven"}}});
  EXPECT_EQ(texts(out, "contract_id"), (std::vector<std::string>{"K7"}));
}

}  // namespace
}  // namespace corvanta

namespace corvanta {
namespace {

// "R12": a text and a number (built up in place, which also spares gcc 12 a false -Wrestrict).
std::string numbered(std::string_view before, std::size_t n, std::string_view after = "") {
  std::string text(before);
  text += std::to_string(n);
  text += after;
  return text;
}

// A long ledger is matched in parts side by side; every part must move what one pass moves.
TEST(ApplyLedgerAssignments, LongLedgersMoveWhatOnePassOverTheRowsMoves) {
  // Twice the threading threshold plus 17, so the rows do not divide evenly into two parts.
  const std::size_t rows = ROWS_WORTH_THREADS * 2 + 17;
  Cells customers;
  Cells refs;
  Cells contracts;
  for (std::size_t r = 0; r < rows; ++r) {
    // Every third customer is an integer and the others are texts with blanks, so row 0 holds 1000
    // and row 1 holds " 1001 ". Every eleventh reference is null and must match "Missing Info".
    customers.push_back(r % 3 == 0 ? I(static_cast<std::int64_t>(1000 + r % 97))
                                   : T(numbered(" ", 1000 + r % 97, " ")));
    refs.push_back(r % 11 == 0 ? N : T(numbered("R", r % 53)));
    contracts.push_back(T("K0"));
  }
  const Table ledger = make_table({{"customer_id", customers},
                                   {"reference_no.", refs},
                                   {"contract_id", contracts},
                                   {"contract_name", contracts}});
  AssignmentMap assignments;
  for (int k = 0; k < 40; ++k) {
    // Since 7 and 97 share no factor, the forty customers all differ and no key overwrites
    // another. For k = 1 the key is R13 with 1007, and it moves postings to K2.
    const std::string customer = std::to_string(1000 + (k * 7) % 97);
    const std::string ref = k % 5 == 0 ? "Missing Info" : numbered("R", (k * 13) % 53);
    assignments[{ref, customer}] = ContractPair{numbered("K", k + 1), "moved"};
  }
  const Table moved = apply_ledger_assignments(ledger, assignments);
  // The expected result comes from one plain pass: normalise both columns, then look each row up.
  // The stored keys are already in normal form, so a direct find is enough.
  const Cells norm_customers = _norm(customers, "Missing ID");
  const Cells norm_refs = _norm(refs, "Missing Info");
  for (std::size_t r = 0; r < rows; ++r) {
    const auto it = assignments.find(
        {std::string(norm_refs[r].as_text()), std::string(norm_customers[r].as_text())});
    // A row without a key keeps "K0", which no assignment hands out, as they run from K1 to K40.
    const std::string expected = it == assignments.end() ? "K0" : it->second.contract_id;
    // Column 2 is contract_id, by the order of the columns given to make_table above.
    ASSERT_EQ(moved.at(r, 2).as_text(), expected) << "row " << r;
  }
}

}  // namespace
}  // namespace corvanta
