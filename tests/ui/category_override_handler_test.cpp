// Setting and clearing a category override from the Ledger MS tree, end to end: the click, the
// dialog, the stored row, the views and a restart.

#include <gtest/gtest.h>

#include <QBrush>
#include <QListWidget>
#include <string>

#include "dialogs/category_dialog.h"
#include "models/palette.h"
#include "models/roles.h"
#include "ui/handler_fixture.h"

namespace corvanta::testing {
namespace {

// Drives a real window through a click on Acme's February category cell and then compares the
// places that must agree: the database row, the in-memory category map, the set of manual keys,
// the cell's text and colour, and the summary tree. A dialog answer is queued before the click,
// because the click does not come back until the dialog is closed. The cells are looked up afresh
// after each step, since a refresh can leave old indexes stale. The expected figures come from the
// fixture's ledger, where Acme MS starts February with code 2.
const QString ACME = QStringLiteral("C1");
const QString ACME_MS = QStringLiteral("K1");
const QString ACME_CLOUD = QStringLiteral("K2");
const QString FEB = QStringLiteral("2024-02");
const ContractKey ACME_MS_KEY{"C1", "K1"};
const OverrideKey ACME_MS_FEB{"C1", "K1", "2024-02"};
constexpr CategoryCode ACCOUNTING_DRIVEN = 100;

// Picks `code` in the category dialog and presses OK.
std::function<void(QDialog&)> choose(CategoryCode code) {
  // The code is captured by value because the returned callback runs later from a timer, after
  // this function has ended. A failed ASSERT leaves just the callback, and when_dialog_opens then
  // rejects the dialog.
  return [code](QDialog& dialog) {
    auto* categories = qobject_cast<CategoryDialog*>(&dialog);
    ASSERT_NE(categories, nullptr);
    categories->list_widget()->setCurrentRow(category_row(code));
    press(dialog, QStringLiteral("OK"));
  };
}

class CategoryOverrideTest : public HandlerWindowTest {
 protected:
  QTreeView& ms() const { return ledger_tree("MS"); }

  QModelIndex acme_ms_feb() const {
    // A missing cell is recorded as a failure but yields an invalid index, so the caller's own
    // checks still run and report empty data.
    const auto cell = category_cell(ms(), ACME, ACME_MS, FEB);
    EXPECT_TRUE(cell.has_value());
    return cell.value_or(QModelIndex());
  }

  static bool shown_as_manual(const QModelIndex& cell) {
    return cell.data(Qt::ForegroundRole).value<QBrush>().color() == CATEGORY_MANUAL_FG;
  }

  // The summary's amount for `code` in February, or none when the code has no row.
  std::optional<QString> summary_feb(CategoryCode code) const {
    // The validity test has to come first: an index without a category code gives an invalid
    // QVariant, whose toInt() is 0 and would pass for code 0.
    const auto cell = find_index(*window->tree_summary->model(), [&](const QModelIndex& i) {
      return i.data(ROLE_CATEGORY_CODE).isValid() && i.data(ROLE_CATEGORY_CODE).toInt() == code &&
             role_string(i, ROLE_MONTH) == FEB;
    });
    if (!cell) return std::nullopt;
    return cell->data().toString();
  }
};

TEST_F(CategoryOverrideTest, ChosenOverrideIsStoredShownAndOutlivesARestartUntilCleared) {
  ASSERT_EQ(acme_ms_feb().data().toString(), QStringLiteral("2"));
  ASSERT_EQ(summary_feb(ACCOUNTING_DRIVEN), std::nullopt);

  when_dialog_opens(choose(ACCOUNTING_DRIVEN));
  click(ms(), acme_ms_feb());

  EXPECT_EQ(stored_rows("category_overrides"), 1);
  EXPECT_EQ(window->category_map.code(ACME_MS_KEY, "2024-02"), ACCOUNTING_DRIVEN);
  EXPECT_TRUE(window->manual_override_keys.contains(ACME_MS_FEB));
  EXPECT_EQ(acme_ms_feb().data().toString(), QStringLiteral("100"));
  EXPECT_TRUE(shown_as_manual(acme_ms_feb()));
  // Acme MS posts 1000 in January and 1000 + 300 in February on the MS account, so the movement
  // that goes to the chosen code is 300.
  EXPECT_EQ(summary_feb(ACCOUNTING_DRIVEN), QStringLiteral("300"));
  // Only the one month changed.
  EXPECT_EQ(window->category_map.code(ACME_MS_KEY, "2024-03"),
            window->_base_category_map.code(ACME_MS_KEY, "2024-03"));

  {
    ::testing::internal::CaptureStdout();
    // The second window reads the same folder while the first is still open. The block destroys it
    // before the override is cleared through the first window.
    const std::unique_ptr<MainWindow> restarted = open();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("--- [CHECK] Loaded 1 manual category override(s). ---"), std::string::npos)
        << out;
    EXPECT_EQ(restarted->category_map.code(ACME_MS_KEY, "2024-02"), ACCOUNTING_DRIVEN);
  }

  when_dialog_opens([](QDialog& dialog) { press(dialog, QStringLiteral("Clear Override")); });
  click(ms(), acme_ms_feb());

  EXPECT_EQ(stored_rows("category_overrides"), 0);
  EXPECT_FALSE(window->manual_override_keys.contains(ACME_MS_FEB));
  EXPECT_EQ(acme_ms_feb().data().toString(), QStringLiteral("2"));
  EXPECT_FALSE(shown_as_manual(acme_ms_feb()));
  EXPECT_EQ(summary_feb(ACCOUNTING_DRIVEN), std::nullopt);

  ::testing::internal::CaptureStdout();
  const std::unique_ptr<MainWindow> restarted = open();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("--- [CHECK] Loaded 0 manual category override(s). ---"), std::string::npos);
  // With the stored row gone, the new window has to arrive at code 2 from the input data alone.
  EXPECT_EQ(restarted->category_map.code(ACME_MS_KEY, "2024-02"), 2);
}

TEST_F(CategoryOverrideTest, ChoosingTheCurrentCodeStillStoresAManualOverride) {
  // The dialog opens with the row of the current code selected, so OK without a choice confirms
  // code 2. The text cannot show the difference; the stored row and the manual colour do.
  when_dialog_opens([](QDialog& dialog) { press(dialog, QStringLiteral("OK")); });
  click(ms(), acme_ms_feb());

  EXPECT_EQ(stored_rows("category_overrides"), 1);
  EXPECT_EQ(acme_ms_feb().data().toString(), QStringLiteral("2"));
  EXPECT_TRUE(shown_as_manual(acme_ms_feb()));
}

TEST_F(CategoryOverrideTest, CancelAndOkWithoutAChosenRowWriteNothing) {
  struct Case {
    const char* name;
    QString contract_id;
    QString button;
  };
  // Acme Cloud shows no movement in February: code 0, so no row of the dialog is current.
  for (const Case& c : {Case{"cancel", ACME_MS, QStringLiteral("Cancel")},
                        Case{"ok without a row", ACME_CLOUD, QStringLiteral("OK")}}) {
    SCOPED_TRACE(c.name);
    const CategoryMap before = window->category_map;
    const int refreshes = window->update_views_runs();
    bool stayed_open = false;
    // Visibility is read inside the callback because when_dialog_opens rejects whatever is still
    // open right after it. Read after the click, it would be false in both cases.
    when_dialog_opens([&](QDialog& dialog) {
      press(dialog, c.button);
      stayed_open = dialog.isVisible();
    });
    click(ms(), category_cell(ms(), ACME, c.contract_id, FEB).value());

    EXPECT_EQ(stayed_open, c.button == QStringLiteral("OK"));
    EXPECT_EQ(stored_rows("category_overrides"), 0);
    EXPECT_EQ(window->category_map, before);
    EXPECT_TRUE(window->manual_override_keys.empty());
    // The unchanged run count shows that the views were not even rebuilt with equal contents.
    EXPECT_EQ(window->update_views_runs(), refreshes);
  }
}

TEST_F(CategoryOverrideTest, OnlyMonthCellsOfCategoryRowsOpenTheDialog) {
  const QModelIndex label_cell = acme_ms_feb().siblingAtColumn(0);
  // The posting and the customer row are clicked in column 2, away from the labels, so it is the
  // kind of row and not the column that has to rule them out.
  const QModelIndex posting = ledger_line(ms(), ACME, QStringLiteral("R-9"), 2).value();
  const QModelIndex customer_row = row_titled(ms(), QStringLiteral("C1 - Acme")).value();
  for (const QModelIndex& cell : {label_cell, posting, customer_row.siblingAtColumn(2)}) {
    EXPECT_EQ(modal_opened_by([&] { click(ms(), cell); }), std::nullopt)
        << cell.data().toString().toStdString();
  }
  // Fetching a tree also brings its tab to the front, so the PS tree is fetched after the MS
  // clicks and used with no call to ms() in between.
  QTreeView& ps = ledger_tree("PS");
  const QModelIndex ps_posting = ledger_line(ps, ACME, QStringLiteral("R-9"), 2).value();
  EXPECT_EQ(modal_opened_by([&] { click(ps, ps_posting); }), std::nullopt);
}

TEST_F(CategoryOverrideTest, FailedStoreLeavesCodeManualFlagAndViewsAsTheyWere) {
  const CategoryMap before = window->category_map;
  const int refreshes = window->update_views_runs();
  const QAbstractItemModel* model = ms().model();
  ::testing::internal::CaptureStderr();
  {
    // The lock lives in an inner block so that it is rolled back before the second attempt further
    // down, which needs to write.
    const ExclusiveLock lock;
    when_dialog_opens(choose(ACCOUNTING_DRIVEN));
    click(ms(), acme_ms_feb());
  }
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_NE(err.find("on_category_clicked"), std::string::npos) << err;
  EXPECT_EQ(stored_rows("category_overrides"), 0);
  EXPECT_EQ(window->category_map, before);
  EXPECT_TRUE(window->manual_override_keys.empty());
  EXPECT_EQ(window->update_views_runs(), refreshes);
  // The same model pointer means the tree was not given a new model, which equal cell texts alone
  // would not prove.
  EXPECT_EQ(ms().model(), model);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The window goes on working once the database is free again.
  when_dialog_opens(choose(ACCOUNTING_DRIVEN));
  click(ms(), acme_ms_feb());
  EXPECT_EQ(stored_rows("category_overrides"), 1);
}

}  // namespace
}  // namespace corvanta::testing
