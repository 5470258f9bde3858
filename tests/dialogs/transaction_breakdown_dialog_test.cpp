/*
 * Checks a dialog that lists the ledger postings behind one customer, contract and month, together
 * with those of the month before. Each test builds a ledger, constructs the dialog from ids in
 * text form, and reads the tree's model, the headline label and the window title without showing
 * anything. With postings, the model holds one row for each, followed by the earlier month's
 * total, the chosen month's total and their difference. Without any, it holds a single message
 * row.
 */
#include "dialogs/transaction_breakdown_dialog.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QTreeView>
#include <string>
#include <vector>

#include "dialogs/ledger_fixture.h"
#include "dialogs/ledger_postings.h"
#include "dialogs/qstring_printer.h"
#include "models/palette.h"

namespace corvanta {
namespace {

using testing::ledger_table;
using testing::LedgerRow;
using testing::txt;

QString cell(const TransactionBreakdownDialog& dialog, int row, int col) {
  return dialog.tree_view()->model()->index(row, col).data().toString();
}
QVariant cell_data(const TransactionBreakdownDialog& dialog, int row, int col, int role) {
  return dialog.tree_view()->model()->index(row, col).data(role);
}
// Returns the first label found below the dialog, so the headline has to come before any other
// QLabel.
QString headline(const QDialog& dialog) { return dialog.findChild<QLabel*>()->text(); }
std::vector<QString> header_labels(const TransactionBreakdownDialog& dialog) {
  std::vector<QString> out;
  const QAbstractItemModel* model = dialog.tree_view()->model();
  for (int c = 0; c < model->columnCount(); ++c) {
    out.push_back(model->headerData(c, Qt::Horizontal).toString());
  }
  return out;
}
std::vector<QString> column_texts(const TransactionBreakdownDialog& dialog, int col) {
  std::vector<QString> out;
  for (int r = 0; r < dialog.tree_view()->model()->rowCount(); ++r) {
    out.push_back(cell(dialog, r, col));
  }
  return out;
}

// Input has to be exactly a four-digit year, a dash and a month from 01 to 12. Anything else gives
// an empty string, and a full date such as 2024-01-15 is refused rather than cut down to its
// month. January steps back into December of the previous year.
TEST(PreviousMonth, IsTheCalendarMonthBefore) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-01", "2023-12"}, {"2024-03", "2024-02"},
      {"2024-12", "2024-11"}, {"1999-10", "1999-09"},
      {"2024-13", ""},        {"2024-00", ""},
      {"2024-1", ""},         {"24-01", ""},
      {"garbage", ""},        {"", ""},
      {"2024-01-15", ""},     {"2024/01", ""},
  };
  for (const auto& [month, prior] : cases) EXPECT_EQ(previous_month(month), prior) << month;
}

// Customer C1, contract K1: January 2024 and December 2023 postings around some that do not
// belong to the cell.
const std::vector<LedgerRow> kLedger = {
    {txt("40101"), Value::real(100.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
     txt("2024-01-20"), txt("R-3")},
    {txt("40101-200"), Value::integer(250), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
     txt("2024-01-05"), txt("R-2")},
    {txt("40202"), Value::real(-40.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
     txt("2023-12-31"), txt("R-1")},
    {txt("42001"), Value::real(999.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
     txt("2024-01-10"), txt("R-PS")},
    {txt("40101"), Value::real(999.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
     txt("2023-11-30"), txt("R-OLD")},
    {txt("40101"), Value::real(999.0), txt("C1"), txt("Acme"), txt("K2"), txt("Other"),
     txt("2024-01-10"), txt("R-K2")},
    {txt("40101"), Value::real(999.0), txt("C2"), txt("Beta"), txt("K1"), txt("Hosting"),
     txt("2024-01-10"), txt("R-C2")},
    {Value::null(), Value::real(999.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
     txt("2024-01-10"), txt("R-NOACC")},
};

TEST(TransactionBreakdownDialog, ListsTheCellsPostingsAndTheMonthBefore) {
  // Three postings of kLedger belong here. Each of the others misses on one point: account 42001,
  // a date before December, contract K2, customer C2, or no account. They all carry 999, so one
  // that slipped through would also upset the totals. With signs flipped, December is 40 and
  // January is -250 - 100 = -350, which makes the difference -350 - 40 = -390.
  const TransactionBreakdownDialog dialog("C1", "K1", "2024-01", ledger_table(kLedger));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Acme / Hosting  \u00b7  2024-01"));
  EXPECT_EQ(dialog.size(), QSize(1000, 460));
  EXPECT_EQ(header_labels(dialog),
            (std::vector<QString>{"Posting Date", "Month", "Reference", "Account", "Amount"}));
  // Ascending by posting date, then the three total rows.
  EXPECT_EQ(column_texts(dialog, 0),
            (std::vector<QString>{"2023-12-31", "2024-01-05", "2024-01-20", "Total 2023-12",
                                  "Total 2024-01", "MoM diff"}));
  EXPECT_EQ(column_texts(dialog, 1),
            (std::vector<QString>{"2023-12", "2024-01", "2024-01", "", "", ""}));
  EXPECT_EQ(column_texts(dialog, 2), (std::vector<QString>{"R-1", "R-2", "R-3", "", "", ""}));
  EXPECT_EQ(column_texts(dialog, 3),
            (std::vector<QString>{"40202", "40101-200", "40101", "", "", ""}));
  // Signs flipped: the ledger books revenue as negative amounts.
  EXPECT_EQ(column_texts(dialog, 4),
            (std::vector<QString>{"40.00", "-250.00", "-100.00", "40.00", "-350.00", "-390.00"}));
  // Row 1 is the January posting shown as -250.00 and row 0 the December one shown as 40.00, so
  // the colour goes by the flipped sign, not the stored one.
  EXPECT_EQ(cell_data(dialog, 1, 4, Qt::ForegroundRole).value<QBrush>().color(), SUMMARY_NEG_FG);
  EXPECT_EQ(cell_data(dialog, 0, 4, Qt::ForegroundRole).value<QBrush>().color(), SUMMARY_POS_FG);
  // The headline repeats the three totals as whole numbers, while the table shows two decimals.
  EXPECT_EQ(headline(dialog), QStringLiteral("<b>Acme</b> / <b>Hosting</b><br>2023-12: 40  \u2192  "
                                             "2024-01: -350  (MoM diff: <b>-390</b>)"));
}

TEST(TransactionBreakdownDialog, TotalRowsSpanEveryColumnOnTheTotalBackground) {
  const TransactionBreakdownDialog dialog("C1", "K1", "2024-01", ledger_table(kLedger));
  const QAbstractItemModel* model = dialog.tree_view()->model();
  // Three postings come first, so rows 3 to 5 are the totals. The background must also cover their
  // empty cells, or the band would have gaps.
  for (int r = 3; r < 6; ++r) {
    EXPECT_TRUE(cell_data(dialog, r, 0, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(cell_data(dialog, r, 4, Qt::FontRole).value<QFont>().bold());
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(cell_data(dialog, r, c, Qt::BackgroundRole).value<QBrush>().color(),
                SUMMARY_TOTAL_BG)
          << r << "," << c;
      EXPECT_FALSE(model->flags(model->index(r, c)) & Qt::ItemIsEditable) << r << "," << c;
    }
  }
  for (int c = 0; c < 5; ++c) {
    EXPECT_FALSE(model->flags(model->index(0, c)) & Qt::ItemIsEditable) << c;
  }
}

TEST(TransactionBreakdownDialog, StoredIdsAreComparedInTheirTextForm) {
  struct Case {
    const char* what;
    Value customer;
    Value contract;
    const char* customer_text;
    const char* contract_text;
    bool listed;
  };
  // A real 55.0 has the text form 55.0, so asking for 55 finds nothing. A null contract matches
  // neither an empty string nor "Uncategorized", so a cell under either label lists no postings.
  const std::vector<Case> cases = {
      {"integer ids", Value::integer(1001), Value::integer(55), "1001", "55", true},
      {"real id, its text form", Value::integer(1001), Value::real(55.0), "1001", "55.0", true},
      {"real id, digits only", Value::integer(1001), Value::real(55.0), "1001", "55", false},
      {"null contract", Value::integer(1001), Value::null(), "1001", "", false},
      {"null contract, sentinel", Value::integer(1001), Value::null(), "1001", "Uncategorized",
       false},
  };
  for (const Case& c : cases) {
    const Table ledger =
        ledger_table({{txt("40101"), Value::real(-10.0), c.customer, txt("Acme"), c.contract,
                       txt("Hosting"), txt("2024-01-20"), Value::integer(7)}});
    const TransactionBreakdownDialog dialog(c.customer_text, c.contract_text, "2024-01", ledger);
    // Four rows are one posting and three totals; one row is the message.
    EXPECT_EQ(dialog.tree_view()->model()->rowCount(), c.listed ? 4 : 1) << c.what;
    if (c.listed) {
      // The reference is stored as the integer 7 and still shows as text.
      EXPECT_EQ(cell(dialog, 0, 2), "7") << c.what;
    }
  }
}

TEST(TransactionBreakdownDialog, NoPostingsShowsTheMessageAndTheIds) {
  // The first ledger has postings but none for this contract, and the second has no columns at
  // all. Both must lead to the message row without an error. No posting supplies names, so the
  // title and headline use the ids.
  for (const Table& ledger : {ledger_table(kLedger), Table{}}) {
    const TransactionBreakdownDialog dialog("C1", "Uncategorized", "2024-01", ledger);
    const QAbstractItemModel* model = dialog.tree_view()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(cell(dialog, 0, 0), "No ledger postings found for this cell.");
    for (int c = 1; c < model->columnCount(); ++c) EXPECT_EQ(cell(dialog, 0, c), "");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("C1 / Uncategorized  \u00b7  2024-01"));
    EXPECT_EQ(headline(dialog),
              QStringLiteral("<b>C1</b> / <b>Uncategorized</b><br>2023-12: 0  \u2192  2024-01: 0"
                             "  (MoM diff: <b>0</b>)"));
  }
}

TEST(TransactionBreakdownDialog, BlankAndUnreadableAmounts) {
  // Rows whose amount is text or null stay in the list with a blank amount and add nothing to the
  // total. An amount of 0.004 is also blank, since it rounds to zero at two decimals. That leaves
  // 1,234.50 from the third posting as January's total.
  const Table ledger = ledger_table({
      {txt("40101"), txt("n/a"), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
       txt("2024-01-02"), txt("R-1")},
      {txt("40101"), Value::real(0.004), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
       txt("2024-01-03"), txt("R-2")},
      {txt("40101"), Value::real(-1234.5), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
       txt("2024-01-04"), txt("R-3")},
      {txt("40101"), Value::null(), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
       txt("2024-01-05"), txt("R-4")},
  });
  const TransactionBreakdownDialog dialog("C1", "K1", "2024-01", ledger);
  // No posting in December: its total is blank and the difference is January's total.
  EXPECT_EQ(column_texts(dialog, 4),
            (std::vector<QString>{"", "", "1,234.50", "", "", "1,234.50", "1,234.50"}));
  EXPECT_FALSE(cell_data(dialog, 0, 4, Qt::ForegroundRole).isValid());
  // A month without postings reads 0 in the headline, although its total cell in the table is
  // blank.
  EXPECT_EQ(headline(dialog),
            QStringLiteral("<b>Acme</b> / <b>Hosting</b><br>2023-12: 0  \u2192  2024-01: 1,234"
                           "  (MoM diff: <b>1,234</b>)"));
}

TEST(TransactionBreakdownDialog, DatesStoredAsTextKeepTheirTextOrder) {
  // As text, 01/15/2024 sorts before 12/20/2023, so the later posting is listed first. The month
  // is still read from the date itself, which is why both postings are found and the Month column
  // shows 2024-01 and 2023-12.
  const Table ledger = ledger_table({
      {txt("40101"), Value::real(-1.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
       txt("12/20/2023"), txt("R-DEC")},
      {txt("40101"), Value::real(-2.0), txt("C1"), txt("Acme"), txt("K1"), txt("Hosting"),
       txt("01/15/2024"), txt("R-JAN")},
  });
  const TransactionBreakdownDialog dialog("C1", "K1", "2024-01", ledger);
  EXPECT_EQ(column_texts(dialog, 2), (std::vector<QString>{"R-JAN", "R-DEC", "", "", ""}));
  EXPECT_EQ(column_texts(dialog, 1), (std::vector<QString>{"2024-01", "2023-12", "", "", ""}));
}

TEST(TransactionBreakdownDialog, AccountTitlesAddADescriptionColumn) {
  // One title for each ledger row, so that the extra column is as long as the others.
  const std::vector<Value> titles(kLedger.size(), txt("Managed services"));
  const TransactionBreakdownDialog dialog("C1", "K1", "2024-01", ledger_table(kLedger, &titles));
  EXPECT_EQ(header_labels(dialog), (std::vector<QString>{"Posting Date", "Month", "Reference",
                                                         "Account", "Description", "Amount"}));
  // Description sits between Account and Amount and moves Amount from column 4 to column 5. Code
  // that addresses the amount by a fixed index has to allow for that.
  EXPECT_EQ(cell(dialog, 0, 4), "Managed services");
  EXPECT_EQ(cell(dialog, 0, 5), "40.00");
  // Label, four empty cells, amount.
  EXPECT_EQ(cell(dialog, 5, 0), "MoM diff");
  // Row 5 is the difference row, after three postings and two totals. Its filler cells grow from
  // three to four with the extra column.
  for (int c = 1; c < 5; ++c) EXPECT_EQ(cell(dialog, 5, c), "") << c;
  EXPECT_EQ(cell(dialog, 5, 5), "-390.00");
}

TEST(TransactionBreakdownDialog, NamesAreShownLiterally) {
  const Table ledger =
      ledger_table({{txt("40101"), Value::real(-5.0), txt("C1"), txt("<b>Acme & Co</b>"), txt("K1"),
                     txt("<i>Host</i>"), txt("2024-01-20"), txt("R-1")}});
  const TransactionBreakdownDialog dialog("C1", "K1", "2024-01", ledger);
  // The headline is rich text, so names must be escaped before they go between the dialog's own
  // bold tags. Otherwise a name containing <b> would change the formatting instead of being shown.
  EXPECT_TRUE(headline(dialog).startsWith(
      "<b>&lt;b&gt;Acme &amp; Co&lt;/b&gt;</b> / <b>&lt;i&gt;Host&lt;/i&gt;</b><br>"));
  EXPECT_EQ(dialog.findChild<QLabel*>()->textFormat(), Qt::RichText);
  // A window title is plain text, so the names appear there unescaped; escaping them would show
  // &lt;b&gt; to the user.
  EXPECT_EQ(dialog.windowTitle(),
            QStringLiteral("<b>Acme & Co</b> / <i>Host</i>  \u00b7  2024-01"));
}

}  // namespace
}  // namespace corvanta
