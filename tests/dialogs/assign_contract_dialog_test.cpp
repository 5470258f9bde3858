/*
 * Runs the contract assignment dialog against real SQLite files and checks what it lists, selects
 * and reports. A test writes a `contracts` table below the temporary working directory, builds the
 * dialog for a customer and a reference, and then reads its widgets directly or drives it through
 * a modal loop. The table has to be written before the dialog is built, because the expected list
 * is already there after construction. The database path is relative, so both steps depend on the
 * working directory that the fixture, or a single case, has set.
 */
#include "dialogs/assign_contract_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/modal.h"
#include "dialogs/qstring_printer.h"
#include "store/connection.h"
#include "store/paths.h"
#include "store/table_io.h"
#include "support/temp_dir.h"
#include "table/table.h"
#include "ui/stream_to_file.h"

namespace corvanta {
namespace {

using testing::exec_with;
using testing::find_button;

Value txt(const char* s) { return Value::text(s); }

// The fields are Values rather than strings, so a row can hold a null or a number, and the kind of
// cell decides the declared type of the column that is written.
struct ContractRow {
  Value customer_id;
  Value customer_name;
  Value contract_id;
  Value contract_name;
};

// Writes a `contracts` table into the database of the working directory the way ingestion
// writes it: declared types follow the cells, so integer ids stay numbers.
void write_contracts(const std::vector<ContractRow>& rows) {
  // SQLite creates a missing file but no missing directory, so the directory must exist before the
  // connection opens. Both paths are relative: call this while a temporary working directory is in
  // force.
  std::filesystem::create_directories(DATA_DIR);
  Cells customer_id, customer_name, contract_id, contract_name;
  // A Table is built from columns, so the rows are turned into four lists of equal length, with
  // row order kept.
  for (const ContractRow& row : rows) {
    customer_id.push_back(row.customer_id);
    customer_name.push_back(row.customer_name);
    contract_id.push_back(row.contract_id);
    contract_name.push_back(row.contract_name);
  }
  Table table;
  table.add_column("customer_id", customer_id);
  table.add_column("customer_name", customer_name);
  table.add_column("contract_id", contract_id);
  table.add_column("contract_name", contract_name);
  Connection db{std::filesystem::path(DB_PATH)};
  write_table(db, "contracts", table);
}

// Asks SQLite for the type that the column was declared with, not for the type of a stored cell.
// It reads the first result row unchecked, so `contracts` must already have been written.
std::string declared_type_of_customer_id() {
  Connection db{std::filesystem::path(DB_PATH)};
  const Table info = read_query(db,
                                "SELECT type FROM pragma_table_info('contracts') "
                                "WHERE name = 'customer_id'");
  return std::string(info.at(0, 0).as_text());
}

// The leading colons matter: inside this namespace a plain `testing` finds corvanta::testing, not
// GoogleTest. The member order matters too: `cwd_` is built from the path of `dir_`, and is
// destroyed before it, while the directory still exists.
class AssignContractDialogTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  testing::ScopedWorkingDir cwd_{dir_.path()};
};

std::vector<QString> row_texts(const AssignContractDialog& dialog) {
  std::vector<QString> out;
  for (int i = 0; i < dialog.list_widget()->count(); ++i) {
    out.push_back(dialog.list_widget()->item(i)->text());
  }
  return out;
}

// ASSERT_NE needs a function returning void. When the button is missing it leaves just this
// helper, not the calling test; the modal helper then rejects the dialog that was left open, so
// the loop still ends.
void click(QWidget* dialog, const QString& text) {
  QPushButton* button = find_button(dialog, text);
  ASSERT_NE(button, nullptr) << text.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

// The rows of C1 are stored with Support before Hosting, the reverse of the expected order, so a
// list in stored order would fail.
const std::vector<ContractRow> kTwoCustomers = {
    {txt("C1"), txt("Acme"), txt("K-2"), txt("Support")},
    {txt("C1"), txt("Acme"), txt("K-1"), txt("Hosting")},
    {txt("C2"), txt("Beta"), txt("K-9"), txt("Licences")},
};

TEST_F(AssignContractDialogTest, TitleAndHeadlineFollowTheCurrentContract) {
  write_contracts(kTwoCustomers);
  AssignContractDialog assigning("C1", "R-7");
  EXPECT_EQ(assigning.windowTitle(), "Assign Transaction to Contract");
  // findChild is given no object name, so the headline has to be the first label it meets in the
  // dialog.
  EXPECT_EQ(assigning.findChild<QLabel*>()->text(),
            "Assigning reference <b>R-7</b> (customer <b>C1</b>) to a contract:");
  EXPECT_EQ(assigning.minimumSize(), QSize(560, 400));

  // Any given contract id, even an empty one, makes it a change.
  for (const char* current : {"K-1", ""}) {
    AssignContractDialog reassigning("C1", "R-7", std::string(current));
    EXPECT_EQ(reassigning.windowTitle(), "Change Contract Assignment");
    EXPECT_TRUE(reassigning.findChild<QLabel*>()->text().startsWith("Reassigning reference"));
  }
}

// The label is rich text, so ids must be escaped before they are put between the dialog's own bold
// tags: R&1 has to appear as R&amp;1. Without that, markup inside an id would change the headline
// instead of being shown.
TEST_F(AssignContractDialogTest, HeadlineShowsDataTextsLiterally) {
  write_contracts(kTwoCustomers);
  AssignContractDialog dialog("<i>C1</i>", "<b>R&1</b>");
  QLabel* headline = dialog.findChild<QLabel*>();
  EXPECT_EQ(headline->textFormat(), Qt::RichText);
  EXPECT_EQ(headline->text(),
            "Assigning reference <b>&lt;b&gt;R&amp;1&lt;/b&gt;</b> (customer "
            "<b>&lt;i&gt;C1&lt;/i&gt;</b>) to a contract:");
}

TEST_F(AssignContractDialogTest, ListsTheCustomersContractsByName) {
  write_contracts(kTwoCustomers);
  AssignContractDialog dialog("C1", "R-7");
  EXPECT_EQ(row_texts(dialog), (std::vector<QString>{QStringLiteral("K-1   \u2014   Hosting"),
                                                     QStringLiteral("K-2   \u2014   Support")}));
  EXPECT_EQ(dialog.list_widget()->currentRow(), 0);
  EXPECT_FALSE(dialog.chk_all()->isChecked());
  EXPECT_EQ(dialog.chk_all()->text(), "Show contracts from all customers");
  EXPECT_TRUE(find_button(&dialog, "Assign")->isEnabled());
  EXPECT_EQ(find_button(&dialog, "Clear Assignment"), nullptr);
}

// Of the twelve rows, seven of C1 have an id that counts as missing: null, empty, blank, or nan
// and none in any letter case, with or without spaces around them. Four rows of C1 remain, and the
// last row belongs to C2, so it shows up only in the list of all customers.
TEST_F(AssignContractDialogTest, DropsRowsWithoutAContractIdAndNamesTheUnnamed) {
  write_contracts({
      {txt("C1"), txt("Acme"), Value::null(), txt("a null id")},
      {txt("C1"), txt("Acme"), txt(""), txt("b empty id")},
      {txt("C1"), txt("Acme"), txt("   "), txt("c blank id")},
      {txt("C1"), txt("Acme"), txt("nan"), txt("d")},
      {txt("C1"), txt("Acme"), txt(" NaN "), txt("e")},
      {txt("C1"), txt("Acme"), txt("None"), txt("f")},
      {txt("C1"), txt("Acme"), txt("nOnE"), txt("g")},
      {txt("C1"), txt("Acme"), txt("K-5"), Value::null()},
      {txt("C1"), txt("Acme"), txt("K-6"), txt("  ")},
      {txt("C1"), txt("Acme"), txt(" K-7"), txt("Twice")},
      {txt("C1"), txt("Acme"), txt("K-7 "), txt("Twice")},
      {txt("C2"), Value::null(), txt("K-8"), txt("Orphan")},
  });
  AssignContractDialog dialog("C1", "R-7");
  // Nulls sort first; the blank name sorts before the letters; the two spellings of K-7 stay two.
  EXPECT_EQ(row_texts(dialog), (std::vector<QString>{QStringLiteral("K-5   \u2014   (unnamed)"),
                                                     QStringLiteral("K-6   \u2014   (unnamed)"),
                                                     QStringLiteral("K-7   \u2014   Twice"),
                                                     QStringLiteral("K-7   \u2014   Twice")}));

  bool accepted = false;
  exec_with(dialog, [&](QWidget* modal) {
    // Row 1 is K-6, whose stored name is two spaces. The chosen pair carries the placeholder shown
    // in the list, not the stored blanks.
    dialog.list_widget()->setCurrentRow(1);
    click(modal, "Assign");
    // Read inside the callback, straight after the click, because the helper rejects a dialog that
    // is still visible once the callback returns.
    accepted = dialog.result() == QDialog::Accepted;
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(dialog.selected_contract(), (ContractPair{"K-6", "(unnamed)"}));

  // The list can still be switched after the modal loop has ended. The row without a customer name
  // comes first, since nulls sort before texts.
  dialog.chk_all()->setChecked(true);
  EXPECT_EQ(row_texts(dialog).front(), QStringLiteral("(unknown)   /   K-8   \u2014   Orphan"));
}

// The customer id arrives as text while the column may hold numbers, so the match goes by the text
// form: integer 1001 matches "1001", and real 1001.0 matches "1001.0". The integer contract id 55
// is listed as text in the same way.
TEST_F(AssignContractDialogTest, NumericStoredIdsMatchTheirText) {
  struct Case {
    const char* what;
    Value stored;
    const char* passed;
    const char* declared;
  };
  const std::vector<Case> cases = {
      {"integer column", Value::integer(1001), "1001", "INTEGER"},
      {"text column", txt("1001"), "1001", "TEXT"},
      {"real column, its text form", Value::real(1001.0), "1001.0", "REAL"},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory inside the fixture's, so no case meets the table of the one
    // before.
    testing::TempDir dir;
    testing::ScopedWorkingDir cwd(dir.path());
    write_contracts({{c.stored, txt("Acme"), Value::integer(55), txt("Hosting")}});
    // Guards the premise of the case: if the column were declared with another type, the match
    // below would prove nothing about this one.
    ASSERT_EQ(declared_type_of_customer_id(), c.declared) << c.what;
    AssignContractDialog dialog(c.passed, "R-1");
    EXPECT_EQ(row_texts(dialog), std::vector<QString>{QStringLiteral("55   \u2014   Hosting")})
        << c.what;
  }
}

// The current contract is found by its exact id: K-3 selects row 2, while k-3 differs in case and
// falls back to row 0. So do an id that is not listed, an empty id and no id at all.
TEST_F(AssignContractDialogTest, CurrentContractRowIsCurrent) {
  write_contracts({
      {txt("C1"), txt("Acme"), txt("K-1"), txt("A")},
      {txt("C1"), txt("Acme"), txt("K-2"), txt("B")},
      {txt("C1"), txt("Acme"), txt("K-3"), txt("C")},
  });
  struct Case {
    std::optional<std::string> current;
    int row;
  };
  for (const Case& c :
       {Case{std::nullopt, 0}, Case{"K-3", 2}, Case{"k-3", 0}, Case{"K-9", 0}, Case{"", 0}}) {
    AssignContractDialog dialog("C1", "R-1", c.current);
    EXPECT_EQ(dialog.list_widget()->currentRow(), c.row) << c.current.value_or("(none)");
  }
}

TEST_F(AssignContractDialogTest, AllCustomersListReChoosesTheCurrentRow) {
  write_contracts({
      {txt("C1"), txt("Acme"), txt("K-1"), txt("Hosting")},
      {txt("C1"), txt("Acme"), txt("K-2"), txt("Support")},
      {txt("C2"), txt("Beta"), txt("K-2"), txt("Support")},
      {txt("C3"), txt("alpha"), txt("K-4"), txt("Cloud")},
  });
  AssignContractDialog dialog("C1", "R-1", std::string("K-2"));
  EXPECT_EQ(dialog.list_widget()->currentRow(), 1);
  // Moves the selection off K-2 first. Row 1 after the switch then shows that the list went back
  // to the current contract, rather than keeping the row the user was on.
  dialog.list_widget()->setCurrentRow(0);

  dialog.chk_all()->setChecked(true);
  // Ordered by the stored names, upper case first; the first K-2 row becomes current.
  EXPECT_EQ(row_texts(dialog),
            (std::vector<QString>{QStringLiteral("Acme   /   K-1   \u2014   Hosting"),
                                  QStringLiteral("Acme   /   K-2   \u2014   Support"),
                                  QStringLiteral("Beta   /   K-2   \u2014   Support"),
                                  QStringLiteral("alpha   /   K-4   \u2014   Cloud")}));
  EXPECT_EQ(dialog.list_widget()->currentRow(), 1);

  dialog.chk_all()->setChecked(false);
  EXPECT_EQ(row_texts(dialog).size(), 2u);
  EXPECT_EQ(dialog.list_widget()->currentRow(), 1);
}

// With all customers listed the order is Acme K-1, Acme K-2, Beta K-9, so row 2 belongs to C2
// although the dialog was opened for C1. The chosen pair holds the plain contract name, without
// the customer prefix of the row text.
TEST_F(AssignContractDialogTest, AnotherCustomersContractCanBeChosen) {
  write_contracts(kTwoCustomers);
  AssignContractDialog dialog("C1", "R-1");
  const int result = exec_with(dialog, [&](QWidget* modal) {
    dialog.chk_all()->setChecked(true);
    dialog.list_widget()->setCurrentRow(2);
    click(modal, "Assign");
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.selected_contract(), (ContractPair{"K-9", "Licences"}));
  EXPECT_FALSE(dialog.clear_requested());
}

TEST_F(AssignContractDialogTest, DoubleClickChoosesTheRow) {
  write_contracts(kTwoCustomers);
  AssignContractDialog dialog("C1", "R-1");
  const int result = exec_with(dialog, [&](QWidget*) {
    QListWidget* list = dialog.list_widget();
    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list itself. Row 1 is used because row 0 is already current when the dialog opens.
    const QRect rect = list->visualItemRect(list->item(1));
    // A double-click follows a press on the same row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.selected_contract(), (ContractPair{"K-2", "Support"}));
}

// Clearing also ends with Accepted, so a caller cannot take that result alone to mean that a
// contract was chosen; it has to look at clear_requested() as well. The fourth constructor
// argument is what offers the button.
TEST_F(AssignContractDialogTest, ClearAssignmentOnlyWhenOffered) {
  write_contracts(kTwoCustomers);
  AssignContractDialog dialog("C1", "R-1", std::string("K-1"), true);
  const int result = exec_with(dialog, [](QWidget* modal) { click(modal, "Clear Assignment"); });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(dialog.clear_requested());
  EXPECT_FALSE(dialog.selected_contract().has_value());
}

TEST_F(AssignContractDialogTest, CancelAndEscapeReportNothing) {
  write_contracts(kTwoCustomers);
  AssignContractDialog cancelled("C1", "R-1", std::nullopt, true);
  EXPECT_EQ(exec_with(cancelled, [](QWidget* modal) { click(modal, "Cancel"); }),
            QDialog::Rejected);
  AssignContractDialog escaped("C1", "R-1", std::nullopt, true);
  EXPECT_EQ(exec_with(escaped, [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }),
            QDialog::Rejected);
  for (const AssignContractDialog* dialog : {&cancelled, &escaped}) {
    EXPECT_FALSE(dialog->selected_contract().has_value());
    EXPECT_FALSE(dialog->clear_requested());
  }
}

TEST_F(AssignContractDialogTest, AssignWithoutCurrentRowKeepsTheDialogOpen) {
  write_contracts(kTwoCustomers);
  AssignContractDialog dialog("C1", "R-1");
  bool stayed_open = false;
  exec_with(dialog, [&](QWidget* modal) {
    // Takes away the row that was preselected on opening, so that the click on Assign finds no
    // current row.
    dialog.list_widget()->setCurrentRow(-1);
    dialog.list_widget()->setCurrentIndex(QModelIndex());
    click(modal, "Assign");
    // Has to be read before the callback returns, since the helper closes the dialog right
    // afterwards.
    stayed_open = modal->isVisible();
  });
  EXPECT_TRUE(stayed_open);
  EXPECT_FALSE(dialog.selected_contract().has_value());
}

// A customer without contracts, and every way the read can fail, give an empty own list; a
// failed read is named once on standard error, by the first read that failed.
TEST_F(AssignContractDialogTest, EmptyOrUnreadableContractsGiveAnEmptyList) {
  // Returns a closure, so the statement runs later, once the case's own working directory is set.
  // It keeps just the pointer, which is enough for string literals.
  const auto create = [](const char* sql) {
    return [sql] {
      std::filesystem::create_directories(DATA_DIR);
      Connection db{std::filesystem::path(DB_PATH)};
      db.execute(sql);
    };
  };
  const std::string own_failed =
      "Cannot read the contracts of customer 'C404' for the assignment dialog: ";
  const std::string all_failed =
      "Cannot read the contracts of all customers for the assignment dialog: ";
  // `all_listed` tells whether rows appear once all customers are shown. The two reads fail
  // independently: without a customer_id column the customer's own list fails but the full one
  // works, and without customer_name it is the other way round.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool all_listed;
    std::vector<std::string> reported;
  };
  const std::vector<Case> cases = {
      {"customer without contracts", [] { write_contracts(kTwoCustomers); }, true, {}},
      {"no contracts table",
       create("CREATE TABLE ledger (account TEXT)"),
       false,
       {own_failed + "no such table: contracts"}},
      {"no customer ids",
       create("CREATE TABLE contracts AS SELECT 'Acme' AS customer_name, 'K-1' AS contract_id, "
              "'Hosting' AS contract_name"),
       true,
       {own_failed + "no such column: customer_id"}},
      {"no customer names",
       create("CREATE TABLE contracts AS SELECT 'C1' AS customer_id, 'K-1' AS contract_id, "
              "'Hosting' AS contract_name"),
       false,
       {all_failed + "no such column: customer_name"}},
      {"not a database",
       [] {
         std::filesystem::create_directories(DATA_DIR);
         // The temporary stream is closed at the end of the statement, so the text is on disk
         // before the dialog opens the file.
         std::ofstream(std::string(DB_PATH)) << "not sqlite";
       },
       false,
       {own_failed + "file is not a database"}},
      {"no database file",
       [] { std::filesystem::create_directories(DATA_DIR); },
       false,
       {own_failed + "data_source/mrr_data.db does not exist"}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::ScopedWorkingDir cwd(dir.path());
    c.prepare();
    // Standard error must be redirected before the dialog is built, because the reads that can
    // fail happen during construction.
    testing::StreamToFile err(stderr, dir.path() / "err.txt");
    AssignContractDialog dialog("C404", "R-1", std::nullopt, true);
    // Compared before the check box is touched, so a failure to read all customers' contracts must
    // already have been reported by the constructor. The exact comparison also catches a second
    // message.
    EXPECT_EQ(err.finish(), c.reported) << c.what;
    EXPECT_EQ(dialog.list_widget()->count(), 0) << c.what;
    EXPECT_EQ(dialog.list_widget()->currentRow(), -1) << c.what;
    EXPECT_FALSE(find_button(&dialog, "Assign")->isEnabled()) << c.what;

    dialog.chk_all()->setChecked(true);
    EXPECT_EQ(dialog.list_widget()->count() > 0, c.all_listed) << c.what;
    EXPECT_EQ(find_button(&dialog, "Assign")->isEnabled(), c.all_listed) << c.what;
  }
}

// By default SQLite creates a missing database file on opening. The directory is made first, so a
// missing directory cannot be the reason why no file appears.
TEST_F(AssignContractDialogTest, LookingDoesNotCreateADatabase) {
  std::filesystem::create_directories(DATA_DIR);
  AssignContractDialog dialog("C1", "R-1");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / DB_PATH));
}

}  // namespace
}  // namespace corvanta
