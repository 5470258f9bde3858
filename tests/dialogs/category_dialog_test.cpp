/*
 * Checks a dialog that lists category codes and reports a chosen code, a request to clear a manual
 * override, or nothing. Tests of its content build it and read the widgets, while tests of its
 * outcome pass a callback to exec_with. That callback is queued before the modal loop starts, so
 * the clicks happen inside exec() and the results are read after it returns. A dialog still open
 * after the callback is rejected, so a click without effect ends as Rejected instead of a hang.
 */
#include "dialogs/category_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "core/definitions.h"
#include "dialogs/modal.h"
#include "dialogs/qstring_printer.h"

namespace corvanta {
namespace {

using testing::exec_with;
using testing::find_button;

QString headline(const QDialog& dialog) { return dialog.findChild<QLabel*>()->text(); }

// The return type has to be void for ASSERT_NE to compile. A missing button ends this helper but
// not the callback that called it.
void click(QWidget* dialog, const QString& text) {
  QPushButton* button = find_button(dialog, text);
  ASSERT_NE(button, nullptr) << text.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

TEST(CategoryDialog, ListsEveryCategoryInTableOrderWithPaddedCodes) {
  CategoryDialog dialog(0);
  EXPECT_EQ(dialog.windowTitle(), "Set Category Override");
  EXPECT_EQ(dialog.minimumWidth(), 380);
  QListWidget* list = dialog.list_widget();
  ASSERT_EQ(list->count(), static_cast<int>(ALL_CATEGORIES.size()));
  // Codes are right-aligned to four characters: 1 gets three leading spaces, 100 and -21 get one.
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("   1  \u2014  New Customer"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("  11  \u2014  New Customer (BCO)"));
  EXPECT_EQ(list->item(11)->text(), QStringLiteral(" 100  \u2014  Accounting Driven"));
  EXPECT_EQ(list->item(13)->text(), QStringLiteral("  -1  \u2014  Lost Customer, Voluntary"));
  EXPECT_EQ(list->item(15)->text(), QStringLiteral(" -21  \u2014  Downgrade (decrease quantity)"));
  EXPECT_EQ(list->item(20)->text(), QStringLiteral("  -3  \u2014  Lost Customer, Involuntary"));
}

TEST(CategoryDialog, HeadlineShowsCodeAndSource) {
  struct Case {
    CategoryCode code;
    bool manual;
    const char* text;
  };
  for (const Case& c : {Case{0, false, "Current category: 0  (auto)"},
                        Case{21, false, "Current category: 21  (auto)"},
                        Case{-21, true, "Current category: -21  (manual override)"}}) {
    CategoryDialog dialog(c.code, c.manual);
    EXPECT_EQ(headline(dialog), c.text);
  }
}

TEST(CategoryDialog, RowOfTheCurrentCodeIsCurrent) {
  struct Case {
    CategoryCode code;
    int row;
  };
  // Codes 0 and 7 match no row and must give -1, Qt's value for no current row, rather than fall
  // back to row 0.
  for (const Case& c :
       {Case{1, 0}, Case{22, 7}, Case{-21, 15}, Case{-3, 20}, Case{0, -1}, Case{7, -1}}) {
    CategoryDialog dialog(c.code);
    EXPECT_EQ(dialog.list_widget()->currentRow(), c.row) << c.code;
  }
}

TEST(CategoryDialog, FocusDoesNotMakeARowCurrent) {
  CategoryDialog dialog(0);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // A Qt item view that gains focus without a current item tends to make its first item current.
  // Here that would let OK return code 1 although nobody picked it.
  dialog.list_widget()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.list_widget()->hasFocus());
  EXPECT_EQ(dialog.list_widget()->currentRow(), -1);
}

TEST(CategoryDialog, OkWithoutCurrentRowKeepsTheDialogOpen) {
  CategoryDialog dialog(0);
  bool stayed_open = false;
  const int result = exec_with(dialog, [&](QWidget* modal) {
    dialog.list_widget()->setFocus(Qt::TabFocusReason);
    click(modal, "OK");
    QTest::keyClick(modal, Qt::Key_Return);
    // Sampled before Cancel, because the dialog is hidden once exec() returns, whichever way it
    // was closed.
    stayed_open = modal->isVisible();
    click(modal, "Cancel");
  });
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(dialog.selected_code().has_value());
  EXPECT_FALSE(dialog.clear_requested());
}

TEST(CategoryDialog, OkReturnsTheCurrentRowsCode) {
  CategoryDialog unchanged(22);
  EXPECT_EQ(exec_with(unchanged, [](QWidget* modal) { click(modal, "OK"); }), QDialog::Accepted);
  EXPECT_EQ(unchanged.selected_code(), 22);
  EXPECT_FALSE(unchanged.clear_requested());

  CategoryDialog picked(0);
  EXPECT_EQ(exec_with(picked,
                      [&](QWidget* modal) {
                        picked.list_widget()->setCurrentRow(19);
                        click(modal, "OK");
                      }),
            QDialog::Accepted);
  EXPECT_EQ(picked.selected_code(), -25);
}

TEST(CategoryDialog, ClearOverrideOnlyForManualCodes) {
  CategoryDialog automatic(21, false);
  EXPECT_EQ(find_button(&automatic, "Clear Override"), nullptr);
  EXPECT_NE(find_button(&automatic, "OK"), nullptr);
  EXPECT_NE(find_button(&automatic, "Cancel"), nullptr);

  CategoryDialog manual(-21, true);
  EXPECT_EQ(exec_with(manual, [](QWidget* modal) { click(modal, "Clear Override"); }),
            QDialog::Accepted);
  // OK and Clear Override both end in Accepted, so clear_requested() is what tells them apart. The
  // preselected -21 must not be reported as a choice.
  EXPECT_TRUE(manual.clear_requested());
  EXPECT_FALSE(manual.selected_code().has_value());
}

TEST(CategoryDialog, CancelAndEscapeReportNothing) {
  // Both dialogs start with a current row and a manual code, so a leaked selection or clear
  // request would have something to show.
  CategoryDialog cancelled(21, true);
  EXPECT_EQ(exec_with(cancelled, [](QWidget* modal) { click(modal, "Cancel"); }),
            QDialog::Rejected);
  CategoryDialog escaped(21, true);
  EXPECT_EQ(exec_with(escaped, [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }),
            QDialog::Rejected);
  for (const CategoryDialog* dialog : {&cancelled, &escaped}) {
    EXPECT_FALSE(dialog->selected_code().has_value());
    EXPECT_FALSE(dialog->clear_requested());
  }
}

}  // namespace
}  // namespace corvanta
