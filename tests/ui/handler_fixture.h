#pragma once
// A shown main window over a small working folder of its own, and the means to drive its trees,
// context menus and modal dialogs from a test the way a user would.
//
// The data: Acme (C1) has two contracts, K1 "Acme MS" and K2 "Acme Cloud"; its reference R-9
// sits under K1 on an MS account and on a PS account. Beta (C2) has a posting with the same
// reference R-9 under K3, and R-6, which changes by 0.006 and back. Acme also has two postings
// without a contract: "R&D 7", and " R-7 " with blanks around it. Customer "None" reads as a
// missing id.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QModelIndex>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/definitions.h"
#include "dialogs/modal.h"
#include "models/roles.h"
#include "store/connection.h"
#include "store/paths.h"
#include "support/model_search.h"
#include "support/temp_dir.h"
#include "ui/local_time.h"
#include "ui/main_window.h"

namespace corvanta::testing {

inline constexpr std::string_view HANDLER_LEDGER_CSV =
    "Account,Amount,Customer ID,Customer Name,Contract ID,Contract Name,Posting Date,Reference "
    "No.\n"
    "40101,-1000,C1,Acme,K1,Acme MS,2024-01-15,R-1\n"
    "40101,-1000,C1,Acme,K1,Acme MS,2024-02-15,R-1\n"
    "40101,-1500,C1,Acme,K1,Acme MS,2024-03-15,R-1\n"
    "40101,-300,C1,Acme,K1,Acme MS,2024-02-20,R-9\n"
    "40101,-300,C1,Acme,K1,Acme MS,2024-03-20,R-9\n"
    "42001,-50,C1,Acme,K1,Acme MS,2024-02-21,R-9\n"
    "40101,-500,C1,Acme,K2,Acme Cloud,2024-01-10,R-2\n"
    "40101,-500,C1,Acme,K2,Acme Cloud,2024-02-10,R-2\n"
    "40101,-500,C1,Acme,K2,Acme Cloud,2024-03-10,R-2\n"
    "40101,-700,C2,Beta,K3,Beta MS,2024-02-05,R-9\n"
    "40101,-700,C2,Beta,K3,Beta MS,2024-03-05,R-9\n"
    "40101,-0.006,C2,Beta,K3,Beta MS,2024-02-06,R-6\n"
    "40101,-200,C1,Acme,,,2024-03-25,R&D 7\n"
    "40101,-80,C1,Acme,,,2024-03-26,\" R-7 \"\n"
    "40101,-90,None,Ghost,K9,Ghost MS,2024-03-27,R-5\n";

inline constexpr std::string_view HANDLER_CONTRACTS_CSV =
    "Customer ID,Customer Name,Contract ID,Contract Name,Line Number,Item,Item Description,"
    "Scheduled Posting Date,Amount,Status,MRR Category\n"
    "C1,Acme,K1,Acme MS,1,M100,Managed service,2024-01-01,1000,Active,\n"
    "C1,Acme,K1,Acme MS,1,M100,Managed service,2024-02-01,1000,Active,\n"
    "C1,Acme,K1,Acme MS,1,M100,Managed service,2024-03-01,1500,Active,\n"
    "C1,Acme,K2,Acme Cloud,1,M100,Managed service,2024-01-01,500,Active,\n"
    "C1,Acme,K2,Acme Cloud,1,M100,Managed service,2024-02-01,500,Active,\n"
    "C1,Acme,K2,Acme Cloud,1,M100,Managed service,2024-03-01,500,Active,\n"
    "C2,Beta,K3,Beta MS,1,M100,Managed service,2024-02-01,700,Active,\n"
    "C2,Beta,K3,Beta MS,1,M100,Managed service,2024-03-01,700,Active,\n";

// General PS: Acme's K1 fully billed, Beta's K3 with an unbilled month. Recurring: Acme's K2.
inline constexpr std::string_view HANDLER_BILLING_CSV =
    "Customer ID,Customer Name,Contract ID,Contract Name,Item,Scheduled Billing Date,Amount,"
    "Billed,Status\n"
    "C1,Acme,K1,Acme MS,I900,2024-01-01,100,True,Active\n"
    "C1,Acme,K1,Acme MS,I900,2024-02-01,100,True,Active\n"
    "C2,Beta,K3,Beta MS,I901,2024-02-01,300,True,Active\n"
    "C2,Beta,K3,Beta MS,I901,2024-03-01,300,False,Active\n"
    "C1,Acme,K2,Acme Cloud,I904,2024-03-01,50,False,Active\n";

inline void write_handler_inputs(const TempDir& dir) {
  dir.write("data_source/ledger.csv", HANDLER_LEDGER_CSV);
  dir.write("data_source/contracts.csv", HANDLER_CONTRACTS_CSV);
  dir.write("data_source/contractsbilling.csv", HANDLER_BILLING_CSV);
}

// Mid-March 2024, so the visible range is the fixture's three months.
inline std::tm fixture_now() {
  std::tm now{};
  now.tm_year = 2024 - 1900;
  now.tm_mon = 2;
  now.tm_mday = 15;
  now.tm_hour = 9;
  return now;
}

inline QString role_string(const QModelIndex& index, int role) {
  return index.data(role).toString();
}

// The posting line of (customer, reference) in `tree`, in column `col`.
inline std::optional<QModelIndex> ledger_line(const QTreeView& tree, const QString& customer_id,
                                              const QString& ref_no, int col = 0) {
  auto found = find_index(*tree.model(), [&](const QModelIndex& i) {
    return i.column() == 0 && role_string(i, ROLE_REF_NO) == ref_no &&
           role_string(i, ROLE_CUSTOMER_ID) == customer_id;
  });
  if (!found) return std::nullopt;
  return found->sibling(found->row(), col);
}

// The column-0 text of the contract row a line sits under.
inline QString contract_of(const QModelIndex& line) {
  return line.parent().siblingAtColumn(0).data().toString();
}

// The category cell of (customer, contract, month) on the Ledger MS tree.
inline std::optional<QModelIndex> category_cell(const QTreeView& tree, const QString& customer_id,
                                                const QString& contract_id, const QString& month) {
  return find_index(*tree.model(), [&](const QModelIndex& i) {
    return i.data(ROLE_IS_CATEGORY_CELL).toBool() &&
           role_string(i, ROLE_CUSTOMER_ID) == customer_id &&
           role_string(i, ROLE_CONTRACT_ID) == contract_id && role_string(i, ROLE_MONTH) == month;
  });
}

// The first row of `tree` whose column-0 text is `text`.
inline std::optional<QModelIndex> row_titled(const QTreeView& tree, const QString& text) {
  return find_index(*tree.model(), [&](const QModelIndex& i) {
    return i.column() == 0 && i.data().toString() == text;
  });
}

// Makes the cell visible and returns the centre of it in viewport coordinates.
inline QPoint cell_centre(QTreeView& tree, const QModelIndex& index) {
  tree.expandAll();
  tree.scrollTo(index);
  // Lay out what the tab switch and the expansion changed before asking for geometry.
  QApplication::processEvents();
  return tree.visualRect(index).center();
}

inline void click(QTreeView& tree, const QModelIndex& index) {
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, cell_centre(tree, index));
}

// The events of a real double-click: QTest's own sends the double-click event alone, which a
// view only takes as a double-click after a press on the same cell.
inline void double_click(QTreeView& tree, const QModelIndex& index) {
  const QPoint at = cell_centre(tree, index);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
}

// A right-click at `at` (viewport coordinates), as the platform delivers it.
inline void right_click(QTreeView& tree, const QPoint& at) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree.viewport(), &event);
}

// Runs `gesture`; when a context menu opens, records its entries' texts and hands the menu to
// `act` (which may choose an entry); whatever is left open is closed. Returns the texts, or none
// when no menu opened.
inline std::optional<QStringList> popup_opened_by(const std::function<void()>& gesture,
                                                  const std::function<void(QMenu&)>& act = {}) {
  std::optional<QStringList> texts;
  bool checked = false;
  QTimer::singleShot(0, [&] {
    checked = true;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    texts.emplace();
    for (const QAction* action : menu->actions()) texts->append(action->text());
    if (act) act(*menu);
    if (menu->isVisible()) menu->close();
  });
  gesture();
  while (!checked) QApplication::processEvents();
  return texts;
}

// Like when_modal_opens, for a dialog that opens only after other modal loops (a context menu)
// have ended: waits, as long as a user might, for a modal dialog to appear and hands it to `act`.
// Whatever `act` leaves open is rejected.
inline void when_dialog_opens(std::function<void(QDialog&)> act, int tries_left = 500) {
  QTimer::singleShot(10, [act = std::move(act), tries_left]() mutable {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (tries_left > 0) {
        when_dialog_opens(std::move(act), tries_left - 1);
      } else {
        ADD_FAILURE() << "no dialog opened";
      }
      return;
    }
    act(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

inline void press(const QWidget& parent, const QString& button_text) {
  QPushButton* button = find_button(&parent, button_text);
  ASSERT_NE(button, nullptr) << button_text.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

// Chooses the menu's first entry with the keyboard, as a user would.
inline void choose_first_entry(QMenu& menu) {
  menu.setActiveAction(menu.actions().first());
  QTest::keyClick(&menu, Qt::Key_Return);
}

// The row of `code` in the category dialog's list, which follows the category table.
inline int category_row(CategoryCode code) {
  for (std::size_t i = 0; i < ALL_CATEGORIES.size(); ++i) {
    if (ALL_CATEGORIES[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Rows of a decision table, counted on a connection of the test's own.
inline int stored_rows(std::string_view table) {
  Connection db{std::filesystem::path(DB_PATH)};
  Statement count = db.prepare("SELECT COUNT(*) FROM " + std::string(table));
  if (!count.step()) return -1;
  return static_cast<int>(count.column_value(0).as_integer());
}

// Holds the database's write lock until destroyed, so every store of the window fails.
class ExclusiveLock {
 public:
  ExclusiveLock() : db_(std::filesystem::path(DB_PATH)) { db_.execute("BEGIN EXCLUSIVE"); }
  ~ExclusiveLock() { db_.execute("ROLLBACK"); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  Connection db_;
};

// A main window, shown, over the fixture's working folder; `open` builds another one in the same
// folder (a restart).
class HandlerWindowTest : public ::testing::Test {
 protected:
  HandlerWindowTest() {
    write_handler_inputs(dir);
    window = open();
  }
  ~HandlerWindowTest() override {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor was left set";
  }

  [[nodiscard]] std::unique_ptr<MainWindow> open() const {
    auto opened = std::make_unique<MainWindow>();
    opened->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(opened.get()));
    return opened;
  }

  QTreeView& ledger_tree(std::string_view key) const {
    window->main_tabs->setCurrentIndex(1);
    window->ledger_tabs->setCurrentIndex(tab_position(LEDGER_TAB_KEYS, key));
    return **window->ledger_trees.find(key);
  }

  static int tab_position(std::span<const std::string_view> keys, std::string_view key) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return static_cast<int>(i);
    }
    return -1;
  }
  TempDir dir;
  ScopedWorkingDir cwd{dir.path()};
  LocalTimeOverride now{fixture_now()};
  std::unique_ptr<MainWindow> window;
};

}  // namespace corvanta::testing
