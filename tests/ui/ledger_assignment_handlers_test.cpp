// Moving the postings of one reference of one customer to another contract, and back, from the
// context menu and by a double-click on a ledger line, end to end.

#include <gtest/gtest.h>

#include <QBrush>
#include <QCheckBox>
#include <QKeySequence>
#include <QListWidget>
#include <QMessageBox>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/assign_contract_dialog.h"
#include "dialogs/category_dialog.h"
#include "models/palette.h"
#include "store/paths.h"
#include "ui/handler_fixture.h"
#include "ui/stream_to_file.h"

namespace corvanta::testing {
namespace {

// Drives the main window through real mouse and key events to move one customer's postings of one
// reference between contracts, then reads the result from the tree models, the window's own maps
// and the database. The dialogs run their own event loops, so each test arms a callback first and
// then makes the gesture that opens the dialog; the callback fills it in and presses a button. The
// fixture class adds line lookup and the menu route, and assign_to supplies the usual callback.
// Later tests make the store fail, by a lock or by replacing its file, and check that the window's
// state is unchanged.
const QString ACME = QStringLiteral("C1");
const QString BETA = QStringLiteral("C2");
const QString R9 = QStringLiteral("R-9");
const QString ACME_MS = QStringLiteral("K1 - Acme MS");
const QString ACME_CLOUD = QStringLiteral("K2 - Acme Cloud");
const QString BETA_MS = QStringLiteral("K3 - Beta MS");
const QString UNCATEGORIZED = QStringLiteral("Uncategorized - Uncategorized");
// The reference comes first and the customer second. Both are needed, because Beta has postings
// under the same R-9.
const AssignmentKey ACME_R9{"R-9", "C1"};
// Column 0 holds the row label, so the fixture's months January to March 2024 sit in columns 1 to
// 3.
constexpr int MARCH_COLUMN = 3;

// Picks the row whose text begins with `row_start` (after ticking "all customers" when asked)
// and presses "Assign"; `before_assign` runs right before the press.
std::function<void(QDialog&)> assign_to(const QString& row_start, bool all_customers = false,
                                        std::function<void()> before_assign = {}) {
  // Captures by copy, because the callback runs from a timer after assign_to has returned and its
  // parameters are gone.
  return [=](QDialog& dialog) {
    auto* assign = qobject_cast<AssignContractDialog*>(&dialog);
    ASSERT_NE(assign, nullptr);
    // Ticked before the rows are read, since another customer's contract can only be picked once
    // the list covers all customers.
    if (all_customers) assign->chk_all()->setChecked(true);
    QListWidget* list = assign->list_widget();
    // The loop does not stop at a match, so the last matching row is the one selected. The check
    // after it keeps "Assign" from being pressed on a row with another text.
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text().startsWith(row_start)) list->setCurrentRow(row);
    }
    ASSERT_TRUE(list->currentItem()->text().startsWith(row_start));
    // At this point the dialog is open and filled, so a lock taken here hits the store alone and
    // not the reading of the contracts.
    if (before_assign) before_assign();
    press(dialog, QStringLiteral("Assign"));
  };
}

class LedgerAssignmentTest : public HandlerWindowTest {
 protected:
  // Each call also brings that sub-tab to the front through ledger_tree, which the mouse helpers
  // need for valid geometry. Calling ps() therefore hides the MS tree until ms() is called again.
  QTreeView& ms() const { return ledger_tree("MS"); }
  QTreeView& ps() const { return ledger_tree("PS"); }

  // A missing line is recorded as a failure and gives an invalid index, so the test goes on;
  // contract_of then returns an empty text instead of crashing.
  QModelIndex line(QTreeView& tree, const QString& customer, const QString& ref,
                   int col = 0) const {
    const auto found = ledger_line(tree, customer, ref, col);
    EXPECT_TRUE(found.has_value()) << ref.toStdString();
    return found.value_or(QModelIndex());
  }

  // Right-clicks the cell and chooses the menu's entry.
  void assign_through_menu(QTreeView& tree, const QModelIndex& cell,
                           std::function<void(QDialog&)> in_dialog) const {
    // Worked out before popup_opened_by, not inside the gesture: cell_centre processes events,
    // which would fire the zero-delay timer before the right-click and so find no menu.
    const QPoint at = cell_centre(tree, cell);
    const auto menu = popup_opened_by([&] { right_click(tree, at); },
                                      [&](QMenu& opened) {
                                        // Armed before the entry is chosen, because the dialog's
                                        // modal loop blocks whoever opens it. The callback polls
                                        // every 10 ms until the menu has gone and the dialog is
                                        // there.
                                        when_dialog_opens(std::move(in_dialog));
                                        choose_first_entry(opened);
                                      });
    // An ASSERT here ends only this helper; the calling test runs on with the failure recorded.
    ASSERT_TRUE(menu.has_value()) << "no context menu";
  }
};

TEST_F(LedgerAssignmentTest, AssignmentMovesEveryPostingOfTheReferenceAndOutlivesARestart) {
  ASSERT_EQ(contract_of(line(ms(), ACME, R9)), ACME_MS);
  ASSERT_EQ(contract_of(line(ps(), ACME, R9)), ACME_MS);

  // Starts from the March cell and not the label, so the menu is also shown to work from a month
  // column.
  assign_through_menu(ms(), line(ms(), ACME, R9, MARCH_COLUMN), assign_to(QStringLiteral("K2")));

  EXPECT_EQ(stored_rows("ledger_assignments"), 1);
  ASSERT_TRUE(window->ledger_assignments.contains(ACME_R9));
  EXPECT_EQ(window->ledger_assignments.at(ACME_R9), (ContractPair{"K2", "Acme Cloud"}));
  // On every sub-tab whose accounts the postings carry, under their own customer.
  for (QTreeView* tree : {&ms(), &ps()}) {
    // Both trees were fetched when the loop's list was built, so PS is now in front. That does no
    // harm, as only the models are read here.
    const QModelIndex moved = line(*tree, ACME, R9);
    EXPECT_EQ(contract_of(moved), ACME_CLOUD);
    // Two levels up from a posting line: first its contract row, then its customer row.
    EXPECT_EQ(moved.parent().parent().data().toString(), QStringLiteral("C1 - Acme"));
    EXPECT_TRUE(moved.data(ROLE_CAN_CLEAR).toBool());
  }
  EXPECT_EQ(contract_of(line(ms(), BETA, R9)), BETA_MS);

  {
    ::testing::internal::CaptureStdout();
    // Opened while the first window still exists, and gone at the end of the block before that one
    // is driven again. The capture starts earlier because the message is printed while the window
    // is being opened.
    const std::unique_ptr<MainWindow> restarted = open();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("--- [CHECK] Applied 1 ledger assignment(s). ---"), std::string::npos)
        << out;
    // Goes to the restarted window's trees directly, since ms() would return the tree of the first
    // window.
    EXPECT_EQ(contract_of(line(**restarted->ledger_trees.find("MS"), ACME, R9)), ACME_CLOUD);
  }

  // Back again with a double-click and "Clear Assignment".
  QString title;
  when_dialog_opens([&](QDialog& dialog) {
    title = dialog.windowTitle();
    press(dialog, QStringLiteral("Clear Assignment"));
  });
  double_click(ms(), line(ms(), ACME, R9));

  EXPECT_EQ(title, QStringLiteral("Change Contract Assignment"));
  EXPECT_EQ(stored_rows("ledger_assignments"), 0);
  EXPECT_TRUE(window->ledger_assignments.empty());
  EXPECT_EQ(contract_of(line(ms(), ACME, R9)), ACME_MS);
  EXPECT_EQ(contract_of(line(ps(), ACME, R9)), ACME_MS);
  EXPECT_FALSE(line(ms(), ACME, R9).data(ROLE_CAN_CLEAR).toBool());
}

TEST_F(LedgerAssignmentTest, ContractOfAnotherCustomerKeepsThePostingsUnderTheirCustomer) {
  // With all customers listed, a row's text begins with the customer's name, so the match is on
  // "Beta" and not on "K3".
  when_dialog_opens(assign_to(QStringLiteral("Beta"), /*all_customers=*/true));
  double_click(ms(), line(ms(), ACME, R9));

  EXPECT_EQ(window->ledger_assignments.at(ACME_R9), (ContractPair{"K3", "Beta MS"}));
  const QModelIndex moved = line(ms(), ACME, R9);
  // The row K3 now appears under Acme as well: the assignment changes the contract of the postings
  // but not their customer.
  EXPECT_EQ(contract_of(moved), BETA_MS);
  EXPECT_EQ(moved.parent().parent().data().toString(), QStringLiteral("C1 - Acme"));
}

TEST_F(LedgerAssignmentTest, ReferenceWithBlanksAroundItMovesWhenAssigned) {
  const QString padded = QStringLiteral(" R-7 ");
  // The ledger quotes this reference, so its blanks survive loading and the line is found only by
  // the padded text. Having no contract, it starts under the uncategorized row.
  ASSERT_EQ(contract_of(line(ms(), ACME, padded)), UNCATEGORIZED);

  when_dialog_opens(assign_to(QStringLiteral("K1")));
  double_click(ms(), line(ms(), ACME, padded));

  EXPECT_EQ(stored_rows("ledger_assignments"), 1);
  EXPECT_EQ(contract_of(line(ms(), ACME, padded)), ACME_MS);
}

TEST_F(LedgerAssignmentTest, MenuEntryNamesTheReferenceAndTakesAnAmpersandLiterally) {
  struct Case {
    QString ref;
    int col;
    QString entry;
  };
  // R-9 already has a contract, so its entry says "Change"; "R&D 7" has none, so its entry says
  // "Assign". The doubled ampersand is how Qt menus show a single one.
  const Case cases[] = {
      {R9, 0, QStringLiteral("Change contract for \"R-9\"\u2026")},
      {R9, MARCH_COLUMN, QStringLiteral("Change contract for \"R-9\"\u2026")},
      {QStringLiteral("R&D 7"), MARCH_COLUMN,
       QStringLiteral("Assign \"R&&D 7\" to a contract\u2026")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref.toStdString() + " column " + std::to_string(c.col));
    const QPoint at = cell_centre(ms(), line(ms(), ACME, c.ref, c.col));
    const auto entries = popup_opened_by([&] { right_click(ms(), at); });
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, QStringList{c.entry});
    // A lone ampersand would make the next letter a shortcut: "R&D 7" would give Alt+D, while
    // "R&&D 7" gives none.
    EXPECT_TRUE(QKeySequence::mnemonic(c.entry).isEmpty());
  }
}

TEST_F(LedgerAssignmentTest, RowsThatAreNoAssignableLineOpenNeitherMenuNorDialog) {
  const QModelIndex customer = row_titled(ms(), QStringLiteral("C1 - Acme")).value();
  const QModelIndex contract = row_titled(ms(), ACME_MS).value();
  const QModelIndex category = row_titled(ms(), QStringLiteral("Category")).value();
  const QModelIndex total = row_titled(ms(), QStringLiteral("Total")).value();
  // This posting's customer is "None", which reads as a missing id, so there is no customer to key
  // an assignment by.
  const QModelIndex missing_id = row_titled(ms(), QStringLiteral("Ref R-5")).value();
  // A click on a category row's month cell opens the category dialog, so its label cell stands
  // for it here.
  for (const QModelIndex& cell :
       {customer.siblingAtColumn(MARCH_COLUMN), contract.siblingAtColumn(MARCH_COLUMN), category,
        total.siblingAtColumn(MARCH_COLUMN), missing_id.siblingAtColumn(MARCH_COLUMN)}) {
    SCOPED_TRACE(cell.siblingAtColumn(0).data().toString().toStdString());
    const QPoint at = cell_centre(ms(), cell);
    EXPECT_EQ(popup_opened_by([&] { right_click(ms(), at); }), std::nullopt);
    EXPECT_EQ(modal_opened_by([&] { double_click(ms(), cell); }), std::nullopt);
  }
  // A point near the lower left corner of the viewport; the check below makes sure that no row
  // reaches down to it.
  const QPoint empty_space(5, ms().viewport()->height() - 5);
  ASSERT_FALSE(ms().indexAt(empty_space).isValid());
  EXPECT_EQ(popup_opened_by([&] { right_click(ms(), empty_space); }), std::nullopt);
  // A request that does not come from a tree view is ignored.
  EXPECT_EQ(popup_opened_by([&] { window->on_ledger_context_menu(QPoint(5, 5)); }), std::nullopt);
}

TEST_F(LedgerAssignmentTest, DismissedMenuAndCancelledDialogChangeNothing) {
  const int refreshes = window->update_views_runs();
  const QPoint at = cell_centre(ms(), line(ms(), ACME, R9));
  // With no action passed, popup_opened_by closes the menu itself, which stands for the user
  // dismissing it.
  ASSERT_TRUE(popup_opened_by([&] { right_click(ms(), at); }).has_value());

  when_dialog_opens([](QDialog& dialog) { press(dialog, QStringLiteral("Cancel")); });
  double_click(ms(), line(ms(), ACME, R9));

  EXPECT_EQ(stored_rows("ledger_assignments"), 0);
  EXPECT_TRUE(window->ledger_assignments.empty());
  // An equal count shows that no refresh ran at all, which unchanged data alone would not prove.
  EXPECT_EQ(window->update_views_runs(), refreshes);
  EXPECT_EQ(contract_of(line(ms(), ACME, R9)), ACME_MS);
}

TEST_F(LedgerAssignmentTest, OverridesStayLaidOverTheRecomputedCategories) {
  const ContractKey acme_ms{"C1", "K1"};
  const QString march = QStringLiteral("2024-03");
  constexpr CategoryCode overages = 101;
  when_dialog_opens([&](QDialog& dialog) {
    qobject_cast<CategoryDialog*>(&dialog)->list_widget()->setCurrentRow(category_row(overages));
    press(dialog, QStringLiteral("OK"));
  });
  // A single click on a category row's month cell opens the category dialog, so the callback above
  // sets March of K1 to 101 by hand.
  click(ms(), category_cell(ms(), ACME, QStringLiteral("K1"), march).value());
  ASSERT_EQ(window->category_map.code(acme_ms, "2024-03"), overages);

  when_dialog_opens(assign_to(QStringLiteral("K2")));
  // Moving R-9 makes the categories be computed again. K1 keeps its category row for March,
  // because R-1 still has 1500 posted there.
  double_click(ms(), line(ms(), ACME, R9));

  ASSERT_EQ(contract_of(line(ms(), ACME, R9)), ACME_CLOUD);
  EXPECT_EQ(window->category_map.code(acme_ms, "2024-03"), overages);
  // The computed value lives in the base map and the manual one only in category_map, so the
  // recomputation must lay the override on top again or the 101 is lost.
  EXPECT_NE(window->_base_category_map.code(acme_ms, "2024-03"), overages);
  const QModelIndex cell = category_cell(ms(), ACME, QStringLiteral("K1"), march).value();
  EXPECT_EQ(cell.data().toString(), QStringLiteral("101"));
  EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QBrush>().color(), CATEGORY_MANUAL_FG);
}

TEST_F(LedgerAssignmentTest, FailedStoreLeavesAssignmentsAndViewsAsTheyWere) {
  const int refreshes = window->update_views_runs();
  // The address is compared later, so even a model rebuilt with the same contents would be
  // noticed.
  const QAbstractItemModel* model = ms().model();
  std::optional<ExclusiveLock> lock;
  ::testing::internal::CaptureStderr();
  when_dialog_opens(assign_to(QStringLiteral("K2"), false, [&] { lock.emplace(); }));
  double_click(ms(), line(ms(), ACME, R9));
  // Released before the rows are counted, because stored_rows reads through a connection of its
  // own and the exclusive lock would stop it.
  lock.reset();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_NE(err.find("on_ledger_ref_double_clicked"), std::string::npos) << err;
  EXPECT_EQ(stored_rows("ledger_assignments"), 0);
  EXPECT_TRUE(window->ledger_assignments.empty());
  EXPECT_EQ(window->update_views_runs(), refreshes);
  EXPECT_EQ(ms().model(), model);
  EXPECT_EQ(contract_of(line(ms(), ACME, R9)), ACME_MS);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Another program's lock keeps the dialog from reading the contracts: it opens as for a customer
// without any, with no message box, and standard error names the failed read once.
TEST_F(LedgerAssignmentTest, UnreadableContractsAreNamedOnceOnStandardError) {
  // The first three start at the opposite of what is expected, so a callback that never ran cannot
  // pass the checks.
  bool assign_dialog = false;
  int rows = -1;
  bool assign_enabled = true;
  bool message_box = false;
  // Held before the double-click, unlike in the failed store test, so that the dialog's own read
  // fails. Built in place, as the lock cannot be copied.
  std::optional<ExclusiveLock> lock(std::in_place);
  const TempDir logs;
  StreamToFile err(stderr, logs.path() / "err.txt");
  when_dialog_opens([&](QDialog& dialog) {
    const auto* assign = qobject_cast<AssignContractDialog*>(&dialog);
    assign_dialog = assign != nullptr;
    if (!assign_dialog) return;
    rows = assign->list_widget()->count();
    assign_enabled = find_button(&dialog, QStringLiteral("Assign"))->isEnabled();
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
      message_box = message_box || qobject_cast<const QMessageBox*>(widget) != nullptr;
    }
    press(dialog, QStringLiteral("Cancel"));
  });
  double_click(ms(), line(ms(), BETA, R9));
  lock.reset();
  const std::vector<std::string> lines = err.finish();

  ASSERT_TRUE(assign_dialog) << "another modal window opened first";
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(assign_enabled);
  EXPECT_FALSE(message_box);
  // Comparing the whole list proves that the message came exactly once and that nothing else was
  // written.
  EXPECT_EQ(lines, std::vector<std::string>{"Cannot read the contracts of customer 'C2' for the "
                                            "assignment dialog: database is locked"});
  EXPECT_EQ(contract_of(line(ms(), BETA, R9)), BETA_MS);
}

// The recomputation lets the old changes go before it makes the new ones; when it fails after
// that (here: the store cannot be opened to read the overrides back), every ledger table the
// window holds is as it was, the sub-tabs' changes made again from their pivots.
TEST_F(LedgerAssignmentTest, FailedRecomputationLeavesEveryLedgerTableAsItWas) {
  // These are copies of the tables and not of the pointers, so they keep the old contents whatever
  // the rebuild does to the window's own.
  const Table rows = *window->_df_l_for_pivot;
  const Table pivot = *window->p_l;
  const Table changes = *window->p_l_diff;
  const TabMap<Table> tab_pivots = window->_ledger_tab_pivots;
  const TabMap<Table> tab_changes = window->_ledger_tab_diffs;
  const CategoryMap categories = window->category_map;

  // R-9 of Acme has postings on an MS and on a PS account: both sub-tabs are made again.
  window->ledger_assignments.insert_or_assign(ACME_R9, ContractPair{"K2", "Acme Cloud"});
  const std::filesystem::path store(DB_PATH);
  const std::filesystem::path away = store.string() + ".away";
  std::filesystem::rename(store, away);
  // A directory under the store's name makes opening fail for certain; with the name merely free,
  // SQLite could create a new, empty database.
  std::filesystem::create_directory(store);
  // An EXPECT and not an ASSERT, so the store is put back even when nothing is thrown. The
  // directory has to go first, as a file cannot be renamed over it.
  EXPECT_ANY_THROW(window->_rebuild_ledger_inner());
  std::filesystem::remove(store);
  std::filesystem::rename(away, store);

  EXPECT_TRUE(*window->_df_l_for_pivot == rows);
  EXPECT_TRUE(*window->p_l == pivot);
  EXPECT_TRUE(*window->p_l_diff == changes);
  // Goes through every sub-tab and not just MS and PS, so a table dropped or altered on an
  // unaffected one shows too.
  for (std::string_view key : LEDGER_TAB_KEYS) {
    SCOPED_TRACE(std::string(key));
    ASSERT_NE(window->_ledger_tab_pivots.find(key), nullptr);
    ASSERT_NE(window->_ledger_tab_diffs.find(key), nullptr);
    EXPECT_TRUE(*window->_ledger_tab_pivots.find(key) == *tab_pivots.find(key));
    EXPECT_TRUE(*window->_ledger_tab_diffs.find(key) == *tab_changes.find(key));
  }
  EXPECT_TRUE(window->category_map == categories);
}

}  // namespace
}  // namespace corvanta::testing
