// The drill-down behind an MRR-summary cell and the backlog toggles, through the real window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QChildEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QToolTip>
#include <filesystem>

#include "dialogs/drill_down_dialog.h"
#include "ui/handler_fixture.h"

namespace corvanta::testing {
namespace {

// Tabs are counted from 0 in main_tabs. Column 0 of the summary holds the row label, so the months
// begin at column 1.
constexpr int SUMMARY_TAB = 2;
constexpr int BACKLOG_TAB = 3;
constexpr int JAN_COLUMN = 1;
constexpr int FEB_COLUMN = 2;

// Counts the models installed in a view: each one is adopted by the view as its child.
class ModelInstalls : public QObject {
 public:
  // The view is only watched, not owned. Models installed before this object exists are not
  // counted.
  explicit ModelInstalls(QWidget& view) { view.installEventFilter(this); }
  [[nodiscard]] int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event arrives as soon as the parent is set. A model built with the view as its
    // constructor's parent would still be a bare QObject at that moment and fail the cast; only
    // one adopted after its construction is counted.
    if (event->type() == QEvent::ChildAdded &&
        qobject_cast<QAbstractItemModel*>(static_cast<QChildEvent*>(event)->child()) != nullptr) {
      ++count_;
    }
    // Passes the event on, so watching does not change how the view behaves.
    return QObject::eventFilter(watched, event);
  }

 private:
  int count_ = 0;
};

// The column-0 texts of the top-level rows.
QStringList top_rows(const QTreeView& tree) {
  QStringList texts;
  const QAbstractItemModel& model = *tree.model();
  for (int row = 0; row < model.rowCount(); ++row)
    texts.append(model.index(row, 0).data().toString());
  return texts;
}

class SummaryDrillDownTest : public HandlerWindowTest {
 protected:
  QTreeView& summary() const {
    // Every call brings the summary tab to the front, so a cell taken from this view is on the
    // current tab when it is clicked.
    window->main_tabs->setCurrentIndex(SUMMARY_TAB);
    return *window->tree_summary;
  }
  QModelIndex add_on_row() const {
    // value() throws when no row has this title, which fails the test at once.
    return row_titled(summary(), QStringLiteral("2  \u2014  Add On, New SOW / Amendment")).value();
  }
};

TEST_F(SummaryDrillDownTest, MonthCellOpensTheModalDrillDownForItsCategoryAndMonth) {
  struct Case {
    int col;
    QString title;
  };
  // January is blank for this category; it opens all the same.
  for (const Case& c :
       {Case{FEB_COLUMN, QStringLiteral("2 \u2014 Add On, New SOW / Amendment  \u00b7  2024-02")},
        Case{JAN_COLUMN,
             QStringLiteral("2 \u2014 Add On, New SOW / Amendment  \u00b7  2024-01")}}) {
    const QAbstractItemModel* model = summary().model();
    bool drill_down = false;
    bool modal = false;
    QString title;
    // Set up before the double click that opens the dialog. The facts are copied out for the
    // checks below; if no dialog opens, they keep their false and empty values and the checks
    // fail.
    when_dialog_opens([&](QDialog& dialog) {
      drill_down = qobject_cast<DrillDownDialog*>(&dialog) != nullptr;
      modal = dialog.isModal();
      title = dialog.windowTitle();
    });
    double_click(summary(), add_on_row().siblingAtColumn(c.col));

    EXPECT_TRUE(drill_down);
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(summary().model(), model) << "the summary is not rebuilt afterwards";
  }
}

TEST_F(SummaryDrillDownTest, LabelColumnAndNetChangeRowOpenNothing) {
  const QModelIndex net = row_titled(summary(), QStringLiteral("Net MRR Change")).value();
  // The label cell of a category row, then the label cell and a month cell of the net row: the
  // first is refused for its column, the last for its row.
  for (const QModelIndex& cell : {add_on_row(), net, net.siblingAtColumn(FEB_COLUMN)}) {
    EXPECT_EQ(modal_opened_by([&] { double_click(summary(), cell); }), std::nullopt);
  }
}

// Ghost's names written as markup, in a window started afresh over them.
class MarkupNamesDrillDownTest : public SummaryDrillDownTest {
 protected:
  // The base fixture has already opened a window and filled the database. The window has to go
  // first, and the database must be deleted before the new one opens, because a start that finds a
  // database skips the CSV files and would keep the old names.
  MarkupNamesDrillDownTest() {
    window.reset();
    std::filesystem::remove(DB_PATH);
    dir.write("data_source/ledger.csv",
              QString::fromUtf8(HANDLER_LEDGER_CSV.data(), HANDLER_LEDGER_CSV.size())
                  .replace(QStringLiteral(",Ghost,K9,Ghost MS,"),
                           QStringLiteral(",<b>Ghost</b>,K9,<i>Ghost MS</i>,"))
                  .toStdString());
    window = open();
  }
};

// What the tooltip over `index` shows: the tooltip is raised as a hovering user raises it, and
// its label read the way a label reads its text (as rich text when it looks like markup).
QString shown_tooltip(QTreeView& tree, const QModelIndex& index) {
  const QPoint at = cell_centre(tree, index);
  QHelpEvent hover(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
  // Sent directly to the viewport, so the tooltip has been raised, if at all, by the time the
  // search below begins.
  QApplication::sendEvent(tree.viewport(), &hover);
  QString shown;
  // Qt shows tooltips in a private label class that has no public accessor, so it is found by
  // class name among the top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr || !label->inherits("QTipLabel") || !label->isVisible()) continue;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QTextDocument document;
    // Reading rich text back as plain text drops its tags: "<b>Ghost</b>" taken as markup would
    // come out as "Ghost" and differ from the written name.
    if (rich) document.setHtml(label->text());
    shown = rich ? document.toPlainText() : label->text();
  }
  QToolTip::hideText();
  return shown;
}

TEST_F(MarkupNamesDrillDownTest, TooltipShowsTheNamesAsWritten) {
  const QString written = QStringLiteral("<b>Ghost</b>  /  <i>Ghost MS</i>");
  constexpr int MAR_COLUMN = 3;
  QString row_text;
  QString tooltip;
  when_dialog_opens([&](QDialog& dialog) {
    QTreeView& tree = *static_cast<DrillDownDialog&>(dialog).tree_view();
    const auto row = row_titled(tree, written);
    // A failed assertion leaves only this lambda; both texts then stay empty and the comparisons
    // after the double click fail as well.
    ASSERT_TRUE(row.has_value()) << "Ghost's contract is not listed";
    row_text = row->data().toString();
    tooltip = shown_tooltip(tree, row->siblingAtColumn(MAR_COLUMN));
  });
  double_click(summary(), add_on_row().siblingAtColumn(MAR_COLUMN));
  EXPECT_EQ(row_text.toStdString(), written.toStdString());
  EXPECT_EQ(tooltip.toStdString(), written.toStdString());
}

class BacklogToggleTest : public HandlerWindowTest {
 protected:
  BacklogToggleTest() { window->main_tabs->setCurrentIndex(BACKLOG_TAB); }
  QTreeView& backlog() const { return *window->tree_backlog; }
  static void press_button(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

TEST_F(BacklogToggleTest, EachSwitchRebuildsTheTreeOnceAndStartsItCollapsed) {
  // Created after the window has started, so the model installed at start-up is not in the count.
  const ModelInstalls installs(backlog());
  const QStringList general = top_rows(backlog());
  ASSERT_EQ(general, (QStringList{"C1 - Acme", "C2 - Beta", "Total"}));
  // Everything is opened first, otherwise the collapsed state checked after the two switches would
  // prove nothing.
  backlog().expandAll();

  press_button(window->rb_backlog_recurring);
  EXPECT_EQ(installs.count(), 1);
  EXPECT_EQ(top_rows(backlog()), (QStringList{"C1 - Acme", "Total"}));

  press_button(window->rb_backlog_general);
  EXPECT_EQ(installs.count(), 2);
  EXPECT_EQ(top_rows(backlog()), general);
  EXPECT_FALSE(backlog().isExpanded(backlog().model()->index(0, 0)));

  // Choosing the button that is already chosen is no switch.
  press_button(window->rb_backlog_general);
  EXPECT_EQ(installs.count(), 2);
}

TEST_F(BacklogToggleTest, OutstandingBoxKeepsOnlyContractsWithUnbilledRows) {
  const ModelInstalls installs(backlog());
  // Beta's row in the billing file is unbilled, so Beta stays and Acme leaves.
  press_button(window->chk_backlog_outstanding);
  EXPECT_EQ(installs.count(), 1);
  EXPECT_EQ(top_rows(backlog()), (QStringList{"C2 - Beta", "Total"}));

  // The filter goes with a switch of the items.
  press_button(window->rb_backlog_recurring);
  // Acme is listed here although the ticked box left it out of the general list.
  EXPECT_EQ(top_rows(backlog()), (QStringList{"C1 - Acme", "Total"}));

  press_button(window->rb_backlog_general);
  // The box stayed ticked through both switches, so this press unticks it and the whole list
  // returns. The four rebuilds are box, recurring, general and box.
  press_button(window->chk_backlog_outstanding);
  EXPECT_EQ(installs.count(), 4);
  EXPECT_EQ(top_rows(backlog()), (QStringList{"C1 - Acme", "C2 - Beta", "Total"}));
}

TEST(BacklogToggleWithoutData, TogglesDoNothingWhileTheBacklogWasNeverBuilt) {
  const TempDir dir;
  const ScopedWorkingDir cwd(dir.path());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The folder has no input files, so the data load fails; what it prints is captured and dropped.
  MainWindow window;
  (void)::testing::internal::GetCapturedStderr();
  (void)::testing::internal::GetCapturedStdout();
  // The premise of the test: without this table the toggles have nothing to build from.
  ASSERT_FALSE(window._backlog_df_general.has_value());

  // setChecked() emits toggled() without the window having to be shown.
  window.rb_backlog_recurring->setChecked(true);
  window.chk_backlog_outstanding->setChecked(true);
  EXPECT_EQ(window.tree_backlog->model(), nullptr);
}

}  // namespace
}  // namespace corvanta::testing
