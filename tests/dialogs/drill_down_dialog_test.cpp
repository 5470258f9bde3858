/*
 * Checks a dialog that lists the contracts of one category whose amounts changed in a clicked
 * month, and that opens a second dialog with the postings when a number is double-clicked. The
 * tests build a small difference table and a category map, pass both to the dialog, and read the
 * result back through the tree's model. Row 0 is the first contract or a message, and the last row
 * is the total; column 0 is the label and the months follow in the order they were passed.
 * Double-click tests show the window first, because they send mouse events to positions on screen.
 */
#include "dialogs/drill_down_dialog.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/ledger_fixture.h"
#include "dialogs/modal.h"
#include "dialogs/qstring_printer.h"
#include "models/palette.h"
#include "models/roles.h"

namespace corvanta {
namespace {

using testing::exec_with;
using testing::find_button;
using testing::ledger_table;
using testing::modal_opened_by;
using testing::txt;

// One row of the ledger difference table: keys, reference, then 2024-01 to 2024-03.
struct DiffRow {
  const char* customer_id;
  const char* customer_name;
  const char* contract_id;
  const char* contract_name;
  const char* reference;
  double jan, feb, mar;
};

// Turns rows into the columns that Table takes. An empty list still gives a table with all eight
// columns and no rows, which is a different case from a Table without columns. The array size, the
// names and the loop bound have to change together.
Table diff_table(const std::vector<DiffRow>& rows) {
  Cells cols[8];
  for (const DiffRow& row : rows) {
    cols[0].push_back(txt(row.customer_id));
    cols[1].push_back(txt(row.customer_name));
    cols[2].push_back(txt(row.contract_id));
    cols[3].push_back(txt(row.contract_name));
    cols[4].push_back(txt(row.reference));
    cols[5].push_back(Value::real(row.jan));
    cols[6].push_back(Value::real(row.feb));
    cols[7].push_back(Value::real(row.mar));
  }
  const char* names[] = {"customer_id",   "customer_name", "contract_id", "contract_name",
                         "reference_no.", "2024-01",       "2024-02",     "2024-03"};
  Table table;
  for (std::size_t c = 0; c < 8; ++c) table.add_column(names[c], cols[c]);
  return table;
}

// The difference table stops at 2024-03, so the fourth month, shown in column 4, stands for a
// visible month without data.
const std::vector<MonthLabel> kVisible = {"2024-01", "2024-02", "2024-03", "2024-04"};

// A cell without data reads as an empty string, since that is what an invalid QVariant converts
// to.
QString cell(const DrillDownDialog& dialog, int row, int col) {
  return dialog.tree_view()->model()->index(row, col).data().toString();
}
QVariant cell_data(const DrillDownDialog& dialog, int row, int col, int role) {
  return dialog.tree_view()->model()->index(row, col).data(role);
}
std::vector<QString> column_texts(const DrillDownDialog& dialog, int col) {
  std::vector<QString> out;
  for (int r = 0; r < dialog.tree_view()->model()->rowCount(); ++r) {
    out.push_back(cell(dialog, r, col));
  }
  return out;
}

CategoryMap codes_in_march(const std::vector<std::pair<ContractKey, CategoryCode>>& codes) {
  CategoryMap map;
  for (const auto& [key, code] : codes) map.set(key, "2024-03", code);
  return map;
}

TEST(DrillDownDialog, TitleHeadlineAndHeaders) {
  const Table diff = diff_table({});
  const DrillDownDialog dialog(1, "2024-03", CategoryMap{}, &diff, kVisible, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("1 \u2014 New Customer  \u00b7  2024-03"));
  EXPECT_EQ(dialog.size(), QSize(1000, 420));
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(),
            QStringLiteral("Customers in <b>1 \u2014 New Customer</b> for <b>2024-03</b>, amounts "
                           "shown for all selected months. Double-click a number to see the "
                           "underlying ledger transactions."));
  const QAbstractItemModel* model = dialog.tree_view()->model();
  ASSERT_EQ(model->columnCount(), 5);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Customer / Contract");
  EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "2024-04");
  EXPECT_FALSE(dialog.tree_view()->rootIsDecorated());
  EXPECT_NE(find_button(&dialog, "Close"), nullptr);

  const DrillDownDialog unknown(7, "2024-03", CategoryMap{}, &diff, kVisible, nullptr);
  EXPECT_EQ(unknown.windowTitle(), QStringLiteral("7 \u2014 7  \u00b7  2024-03"));
  EXPECT_TRUE(unknown.findChild<QLabel*>()->text().startsWith(
      QStringLiteral("Customers in <b>7 \u2014 7</b>")));
}

TEST(DrillDownDialog, ListsTheContractsOfTheCategoryWithAChangeInTheClickedMonth) {
  // The change in March must reach 0.01 in either direction, so 0.0099 drops out. References of
  // one contract are added up before that check: 5.0 and -4.995 leave 0.005, so K4 is dropped
  // although each posting alone would pass. K5 has another code and K6 has none.
  const Table diff = diff_table({
      {"C1", "Exact", "K1", "Plus", "R1", 0, 0, 0.01},
      {"C2", "Exact", "K2", "Minus", "R2", 0, 0, -0.01},
      {"C3", "Under", "K3", "Tiny", "R3", 0, 0, 0.0099},
      {"C4", "Refs", "K4", "Cancel", "R4a", 0, 0, 5.0},
      {"C4", "Refs", "K4", "Cancel", "R4b", 0, 0, -4.995},
      {"C5", "Other", "K5", "Category", "R5", 0, 0, 100},
      {"C6", "Absent", "K6", "Pair", "R6", 0, 0, 100},
      {"C7", "Absent", "K7", "Month", "R7", 0, 0, 100},
  });
  CategoryMap map = codes_in_march({{{"C1", "K1"}, 1},
                                    {{"C2", "K2"}, 1},
                                    {{"C3", "K3"}, 1},
                                    {{"C4", "K4"}, 1},
                                    {{"C5", "K5"}, 2}});
  // C7 carries the right code, but in February, so its change in March does not count.
  map.set({"C7", "K7"}, "2024-02", 1);
  const DrillDownDialog dialog(1, "2024-03", map, &diff, kVisible, nullptr);
  EXPECT_EQ(column_texts(dialog, 0),
            (std::vector<QString>{"Exact  /  Minus", "Exact  /  Plus", "Total"}));
}

TEST(DrillDownDialog, OrdersByLowerCasedNamesKeepingIdOrderOnTies) {
  // A case-sensitive sort would put Beta before alpha. Names outrank ids, so Main (K1) precedes
  // Zeta (K0). G1 and G2 both lower to gamma and x, and the tie is settled by id: G1 comes first
  // although the table lists G2 first.
  const Table diff = diff_table({
      {"B1", "Beta", "K1", "Main", "R", 0, 0, 10},
      {"A1", "alpha", "K1", "Main", "R", 0, 0, 10},
      {"G2", "Gamma", "K1", "X", "R", 0, 0, 10},
      {"G1", "gamma", "K1", "x", "R", 0, 0, 10},
      {"A1", "alpha", "K0", "Zeta", "R", 0, 0, 10},
  });
  const CategoryMap map = codes_in_march({{{"B1", "K1"}, 1},
                                          {{"A1", "K1"}, 1},
                                          {{"G2", "K1"}, 1},
                                          {{"G1", "K1"}, 1},
                                          {{"A1", "K0"}, 1}});
  const DrillDownDialog dialog(1, "2024-03", map, &diff, kVisible, nullptr);
  EXPECT_EQ(column_texts(dialog, 0),
            (std::vector<QString>{"alpha  /  Main", "alpha  /  Zeta", "Beta  /  Main",
                                  "gamma  /  x", "Gamma  /  X", "Total"}));
}

TEST(DrillDownDialog, RowsShowEveryVisibleMonthAndTheTotalSumsThem) {
  // The two Acme references merge into one row, so March shows 300 + 200 = 500. In January 1234.5
  // rounds to the even 1,234, while the total of 1234.504 lies above the half and shows 1,235. In
  // February -0.4 + 10 = 9.6 shows as 10.
  const Table diff = diff_table({
      {"C1", "Acme", "K1", "Hosting", "R1", 1234.5, -0.4, 300},
      {"C1", "Acme", "K1", "Hosting", "R2", 0, 0, 200},
      {"C2", "Beta", "K2", "Support", "R3", 0.004, 10, -100},
  });
  CategoryMap map = codes_in_march({{{"C1", "K1"}, 1}, {{"C2", "K2"}, 1}});
  map.set({"C2", "K2"}, "2024-02", -2);  // other months' categories do not matter
  const DrillDownDialog dialog(1, "2024-03", map, &diff, kVisible, nullptr);

  // The blank 0.004 still counts towards the total.
  EXPECT_EQ(column_texts(dialog, 1), (std::vector<QString>{"1,234", "", "1,235"}));
  EXPECT_EQ(column_texts(dialog, 2), (std::vector<QString>{"-0", "10", "10"}));
  EXPECT_EQ(column_texts(dialog, 3), (std::vector<QString>{"500", "-100", "400"}));
  EXPECT_EQ(column_texts(dialog, 4), (std::vector<QString>{"", "", ""}));
  // The colour follows the value, not the printed digits: -0.4 prints as -0 and is still coloured
  // as negative.
  EXPECT_EQ(cell_data(dialog, 0, 2, Qt::ForegroundRole).value<QBrush>().color(), SUMMARY_NEG_FG);
  EXPECT_FALSE(cell_data(dialog, 1, 1, Qt::ForegroundRole).isValid());

  // Number cells carry the customer, contract and month that identify their postings, even where
  // the cell is blank, as in column 4. Label and total cells carry no customer id.
  EXPECT_EQ(cell_data(dialog, 1, 2, ROLE_CUSTOMER_ID).toString(), "C2");
  EXPECT_EQ(cell_data(dialog, 1, 2, ROLE_CONTRACT_ID).toString(), "K2");
  EXPECT_EQ(cell_data(dialog, 1, 2, ROLE_MONTH).toString(), "2024-02");
  EXPECT_EQ(cell_data(dialog, 1, 4, ROLE_MONTH).toString(), "2024-04");
  EXPECT_EQ(cell_data(dialog, 1, 3, Qt::ToolTipRole).toString(), "Beta  /  Support");
  EXPECT_FALSE(cell_data(dialog, 1, 0, ROLE_CUSTOMER_ID).isValid());

  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(cell_data(dialog, 2, c, Qt::BackgroundRole).value<QBrush>().color(), SUMMARY_TOTAL_BG)
        << c;
    EXPECT_TRUE(cell_data(dialog, 2, c, Qt::FontRole).value<QFont>().bold()) << c;
    EXPECT_FALSE(cell_data(dialog, 2, c, ROLE_CUSTOMER_ID).isValid()) << c;
  }
  const QAbstractItemModel* model = dialog.tree_view()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    for (int c = 0; c < model->columnCount(); ++c) {
      EXPECT_FALSE(model->flags(model->index(r, c)) & Qt::ItemIsEditable) << r << "," << c;
    }
  }
}

TEST(DrillDownDialog, NoContributorsShowsTheMessageAboveABlankTotal) {
  const Table diff = diff_table({{"C1", "Acme", "K1", "Hosting", "R1", 5, 5, 5}});
  const CategoryMap map = codes_in_march({{{"C1", "K1"}, 1}});
  const Table empty;
  struct Case {
    const char* what;
    const Table* diff;
    MonthLabel month;
  };
  // Three ways to end up without contributors. In the first, April is neither a column of the
  // table nor a month with a code in the map. The total row remains in each case, with blank
  // amounts.
  for (const Case& c :
       {Case{"month not in the table", &diff, "2024-04"}, Case{"no table", nullptr, "2024-03"},
        Case{"table without columns", &empty, "2024-03"}}) {
    const DrillDownDialog dialog(1, c.month, map, c.diff, kVisible, nullptr);
    EXPECT_EQ(column_texts(dialog, 0),
              (std::vector<QString>{"No contributing customers found.", "Total"}))
        << c.what;
    for (int col = 1; col < 5; ++col) EXPECT_EQ(cell(dialog, 1, col), "") << c.what;
  }
}

// The contract rows of the fixture below: Acme / Hosting with postings in February and March.
class DrillDownDoubleClick : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ =
        std::make_unique<DrillDownDialog>(1, "2024-03", map_, &diff_, kVisible, ledger_.get());
    // Freed before the first click, so a dialog that still relied on this table would be caught
    // reading a dead object.
    ledger_.reset();  // the dialog keeps what it needs
    dialog_->show();
    // Cell positions and mouse events need a window that is on screen. A failure here is fatal in
    // SetUp, so the test body is skipped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }

  // Returns the title of the dialog that a double click on the cell opens, or nothing. The plain
  // click comes first because a real double click starts with an ordinary press on the same cell.
  // Events go to the viewport, since visualRect() gives viewport coordinates.
  std::optional<QString> double_click(int row, int col) {
    QTreeView* tree = dialog_->tree_view();
    const QPoint point = tree->visualRect(tree->model()->index(row, col)).center();
    return modal_opened_by([&] {
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    });
  }

  Table diff_ = diff_table({{"C1", "Acme", "K1", "Hosting", "R1", 0, 20, 30}});
  CategoryMap map_ = codes_in_march({{{"C1", "K1"}, 1}});
  // The names differ from those in diff_ ("Acme Corp" against "Acme"), so a title shows which
  // table its names came from.
  std::unique_ptr<Table> ledger_ = std::make_unique<Table>(
      ledger_table({{txt("40101"), Value::real(-20.0), txt("C1"), txt("Acme Corp"), txt("K1"),
                     txt("Hosting Plan"), txt("2024-02-10"), txt("R1")}}));
  // Declared last and so destroyed first, while the map and difference table it was given still
  // exist.
  std::unique_ptr<DrillDownDialog> dialog_;
};

TEST_F(DrillDownDoubleClick, NumberCellsOpenTheirPostings) {
  // The postings dialog covers the clicked month and the one before. For March that takes in the
  // posting of 2024-02-10, which supplies the names. For April it covers March and April, finds no
  // posting, and falls back to the ids C1 / K1.
  EXPECT_EQ(double_click(0, 3), QStringLiteral("Acme Corp / Hosting Plan  \u00b7  2024-03"));
  // A blank cell of a month the difference table lacks opens too.
  EXPECT_EQ(double_click(0, 4), QStringLiteral("C1 / K1  \u00b7  2024-04"));
}

TEST_F(DrillDownDoubleClick, LabelAndTotalCellsOpenNothing) {
  // Row 0 is the contract and row 1 the total, so these are a contract label, the total's label
  // and the total's March amount.
  EXPECT_EQ(double_click(0, 0), std::nullopt);
  EXPECT_EQ(double_click(1, 0), std::nullopt);
  EXPECT_EQ(double_click(1, 3), std::nullopt);
}

TEST(DrillDownDialog, MessageRowOpensNothing) {
  const Table diff = diff_table({});
  DrillDownDialog dialog(1, "2024-03", CategoryMap{}, &diff, kVisible, nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTreeView* tree = dialog.tree_view();
  const QPoint point = tree->visualRect(tree->model()->index(0, 0)).center();
  EXPECT_EQ(modal_opened_by([&] {
              QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
              QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            }),
            std::nullopt);
  // Qt's default editor for text is a QLineEdit created inside the view, so finding one would mean
  // that the double click had started an edit.
  EXPECT_EQ(tree->findChild<QLineEdit*>(), nullptr);  // no editor opened
}

TEST(DrillDownDialog, AFailingPostingsDialogIsReportedNotThrown) {
  const Table diff = diff_table({{"C1", "Acme", "K1", "Hosting", "R1", 0, 20, 30}});
  const CategoryMap map = codes_in_march({{{"C1", "K1"}, 1}});
  // The rows lack an account, so building the postings dialog fails. The error has to be caught
  // within the double-click handling, because Qt does not support exceptions that pass through its
  // event loop.
  Table ledger;  // rows without an account column
  ledger.add_column("customer_id", {txt("C1")});
  DrillDownDialog dialog(1, "2024-03", map, &diff, kVisible, &ledger);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTreeView* tree = dialog.tree_view();
  const QPoint point = tree->visualRect(tree->model()->index(0, 3)).center();
  ::testing::internal::CaptureStderr();
  const auto opened = modal_opened_by([&] {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
  });
  // Ends the capture before the checks below, so that their own failure output reaches the real
  // stderr.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened, std::nullopt);
  EXPECT_NE(errors.find("account"), std::string::npos) << errors;
  EXPECT_TRUE(dialog.isVisible());
}

TEST(DrillDownDialog, CloseAccepts) {
  const Table diff = diff_table({});
  DrillDownDialog dialog(1, "2024-03", CategoryMap{}, &diff, kVisible, nullptr);
  // Accepted can come from the button alone: had the click not closed the dialog, exec_with would
  // have rejected it.
  EXPECT_EQ(exec_with(dialog,
                      [](QWidget* modal) {
                        QTest::mouseClick(find_button(modal, "Close"), Qt::LeftButton);
                      }),
            QDialog::Accepted);
}

}  // namespace
}  // namespace corvanta
