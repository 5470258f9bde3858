/*
 * Opens real main windows in small working folders and checks their layout, first states and
 * loaded rows. The fixture writes the sample inputs and then builds the window, because start-up
 * reads them from the current folder. Tests outside the fixture set up a folder themselves, to
 * start twice on the same inputs or with none at all. Rows of controls are turned into lists of
 * strings, so that order, texts and gaps are compared in one step, and pointer checks then tell
 * apart the widgets that read alike.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/checkable_combo_box.h"
#include "ui/input_files.h"

namespace corvanta {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

// A window built in a working folder of its own holding the sample inputs.
class MainWindowTest : public ::testing::Test {
 protected:
  // Both folder members are ready before this body runs, so the process is already in the new
  // folder. The inputs must be written before the window is built, or it would open with nothing
  // loaded.
  MainWindowTest() {
    testing::write_all_inputs(dir);
    window = std::make_unique<MainWindow>();
  }

  // The order of these members matters. cwd needs the path of dir, and destruction runs backwards:
  // the window goes first, then cwd, then the folder, so the window never outlives the folder it
  // works in.
  TempDir dir;
  ScopedWorkingDir cwd{dir.path()};
  std::unique_ptr<MainWindow> window;
};

QStringList tab_texts(const QTabBar& bar) {
  QStringList texts;
  for (int i = 0; i < bar.count(); ++i) texts.append(bar.tabText(i));
  return texts;
}

// QTabBar and QTabWidget have no common base that offers tabText, hence the second overload.
QStringList tab_texts(const QTabWidget& tabs) {
  QStringList texts;
  for (int i = 0; i < tabs.count(); ++i) texts.append(tabs.tabText(i));
  return texts;
}

// One entry per layout item: a widget's text (or "<combo>"), "space N" or "stretch".
std::vector<std::string> describe(const QLayout& layout) {
  std::vector<std::string> items;
  for (int i = 0; i < layout.count(); ++i) {
    QLayoutItem* item = layout.itemAt(i);
    if (QWidget* w = item->widget(); w != nullptr) {
      if (auto* label = qobject_cast<QLabel*>(w)) {
        items.push_back("label " + label->text().toStdString());
      } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // QAbstractButton is the base of push buttons, check boxes and radio buttons, so all three
        // read "button" and their text.
        items.push_back("button " + button->text().toStdString());
      } else {
        // Any other widget is given by its class name with the namespace: "QComboBox" for a plain
        // drop-down, "corvanta::CheckableComboBox" for the project's own.
        items.push_back(w->metaObject()->className());
      }
    } else if (QSpacerItem* spacer = item->spacerItem(); spacer != nullptr) {
      // In a horizontal layout addStretch makes a spacer that expands, while addSpacing(20) makes
      // a fixed one with a width hint of 20, read here as "space 20". Only the horizontal policy
      // is looked at, so this fits rows, not columns.
      const bool stretch = spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
      items.push_back(stretch ? "stretch" : "space " + std::to_string(spacer->sizeHint().width()));
    } else {
      items.push_back("layout");
    }
  }
  return items;
}

// The order counts: the tabs on both pages and the keys of their maps are compared with it
// position by position.
const QStringList SUB_TABS{"PS", "MS", "Cloud", "Other Resell"};

TEST_F(MainWindowTest, WindowHasTitleSizeAndNoBars) {
  EXPECT_EQ(window->windowTitle(), "Corvanta");
  EXPECT_EQ(window->size(), QSize(1500, 800));
  EXPECT_EQ(window->parent(), nullptr);
  // menuWidget and findChild only look. The menuBar() and statusBar() getters of QMainWindow
  // create a missing bar when called, so using them here would make the very thing the test rules
  // out.
  EXPECT_EQ(window->menuWidget(), nullptr);
  EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
  EXPECT_EQ(window->findChild<QToolBar*>(), nullptr);
}

TEST_F(MainWindowTest, MainTabsOpenOnContractsAndDriveTheStack) {
  const QTabBar& tabs = *window->main_tabs;
  EXPECT_EQ(tab_texts(tabs), QStringList({"Contracts", "Ledger", "MRR Summary", "Backlog"}));
  EXPECT_FALSE(tabs.drawBase());
  EXPECT_FALSE(tabs.expanding());
  EXPECT_EQ(tabs.currentIndex(), 0);
  // Stops here on a wrong count, because widget(i) returns null for a page that does not exist and
  // the next lines call through it.
  ASSERT_EQ(window->stack->count(), 4);
  EXPECT_EQ(window->stack->currentIndex(), 0);
  EXPECT_TRUE(window->stack->widget(0)->isAncestorOf(window->contracts_tabs));
  EXPECT_TRUE(window->stack->widget(1)->isAncestorOf(window->ledger_tabs));
  // The summary tree is the page itself, while the other pages wrap their contents in a container.
  // isAncestorOf is false for a widget and itself, so this one is compared directly.
  EXPECT_EQ(window->stack->widget(2), window->tree_summary);
  EXPECT_TRUE(window->stack->widget(3)->isAncestorOf(window->tree_backlog));
  // Starts from page 0 and never repeats a page, so each step is a real change; setting the
  // current index again would emit no signal and prove nothing.
  for (int page : {2, 3, 1, 0}) {
    window->main_tabs->setCurrentIndex(page);
    EXPECT_EQ(window->stack->currentIndex(), page);
  }
}

TEST_F(MainWindowTest, ControlRowHoldsItsWidgetsInOrder) {
  auto* layout = qobject_cast<QVBoxLayout*>(window->centralWidget()->layout());
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->count(), 3);
  EXPECT_EQ(layout->itemAt(0)->widget(), window->main_tabs);
  EXPECT_EQ(layout->itemAt(2)->widget(), window->stack);
  QLayout* row = layout->itemAt(1)->layout();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(describe(*row),
            (std::vector<std::string>{"label Highlight Month:", "QComboBox", "space 20",
                                      "label Range:", "QComboBox", "label -", "QComboBox",
                                      "space 30", "button Show Ledger MoM Differences",
                                      "button Highlight Discrepancies", "label ", "stretch",
                                      "button Export to Excel", "space 10"}));
  // The three drop-downs look the same in the list above, so their positions are tied to the
  // members here. Counting from 0 with gaps and labels included, they are items 1, 4 and 6; the
  // status label, still without text, is item 10.
  EXPECT_EQ(row->itemAt(1)->widget(), window->period_selector);
  EXPECT_EQ(row->itemAt(4)->widget(), window->from_selector);
  EXPECT_EQ(row->itemAt(6)->widget(), window->to_selector);
  EXPECT_EQ(row->itemAt(10)->widget(), window->lbl_status);
}

TEST_F(MainWindowTest, ControlsStartWithTheirTextsAndStates) {
  EXPECT_FALSE(window->check_diff->isChecked());
  EXPECT_TRUE(window->check_highlight->isChecked());
  EXPECT_EQ(window->btn_export->styleSheet(),
            "background-color: #2c7d32; color: white; font-weight: bold;");
  EXPECT_EQ(window->lbl_status->styleSheet(), "color: red; font-weight: bold; font-size: 16px;");
  EXPECT_TRUE(window->lbl_status->text().isEmpty());

  EXPECT_EQ(window->rb_backlog_general->text(), "General PS");
  EXPECT_EQ(window->rb_backlog_recurring->text(), "Recurring PS (I904)");
  EXPECT_EQ(window->chk_backlog_outstanding->text(),
            "Show only contracts with outstanding amounts");
  EXPECT_TRUE(window->rb_backlog_general->isChecked());
  EXPECT_FALSE(window->rb_backlog_recurring->isChecked());
  EXPECT_FALSE(window->chk_backlog_outstanding->isChecked());
  // A click goes through the same path as a user's, and picking one radio button must release the
  // other.
  window->rb_backlog_recurring->click();
  EXPECT_TRUE(window->rb_backlog_recurring->isChecked());
  EXPECT_FALSE(window->rb_backlog_general->isChecked()) << "the two buttons are exclusive";
}

TEST_F(MainWindowTest, StatusLabelKeepsItsWidth) {
  // A layout gives its widgets their final sizes only once the window is shown, so the width
  // cannot be checked earlier.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Goes from no text to a dot and back, so that both growing and shrinking would show.
  for (const QString& text : {QString(), QStringLiteral("\u25CF"), QString()}) {
    window->lbl_status->setText(text);
    // Setting a text only posts a layout request; it has to be handled before the width is read.
    QApplication::processEvents();
    EXPECT_EQ(window->lbl_status->width(), 25);
    EXPECT_EQ(window->lbl_status->minimumWidth(), 25);
    EXPECT_EQ(window->lbl_status->maximumWidth(), 25);
  }
}

TEST_F(MainWindowTest, BacklogPageHasItsControlsAboveTheTree) {
  auto* page_layout = qobject_cast<QVBoxLayout*>(window->stack->widget(3)->layout());
  ASSERT_NE(page_layout, nullptr);
  EXPECT_EQ(page_layout->contentsMargins(), QMargins(0, 0, 0, 0));
  ASSERT_EQ(page_layout->count(), 2);
  EXPECT_EQ(page_layout->itemAt(1)->widget(), window->tree_backlog);
  EXPECT_EQ(
      describe(*page_layout->itemAt(0)->layout()),
      (std::vector<std::string>{"button General PS", "button Recurring PS (I904)", "space 20",
                                "button Show only contracts with outstanding amounts", "stretch"}));
  // The summary tree shows no expand arrows at its top level, the backlog tree does.
  EXPECT_FALSE(window->tree_summary->rootIsDecorated());
  EXPECT_TRUE(window->tree_backlog->rootIsDecorated());
}

// Each sub-tab page: the label and drop-down row above the tree, edge to edge.
void expect_filtered_page(QWidget* page, QTreeView* tree, CheckableComboBox* combo,
                          const std::string& label) {
  auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
  // ASSERT leaves only this function, so after a failure the caller goes on to the next sub-tab.
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
  ASSERT_EQ(layout->count(), 2);
  EXPECT_EQ(layout->itemAt(1)->widget(), tree);
  QLayout* row = layout->itemAt(0)->layout();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(describe(*row),
            (std::vector<std::string>{"label " + label, "corvanta::CheckableComboBox", "stretch"}));
  EXPECT_EQ(row->itemAt(1)->widget(), combo);
  EXPECT_EQ(combo->minimumWidth(), 220);
}

// Contracts and Ledger are built alike and go through the same checks; they differ in label,
// editing and menu. Contract trees must keep Qt's defaults, with the edit triggers read from a
// fresh QTreeView and not spelled out. Ledger trees allow no editing and hand right-clicks to the
// window through the custom menu policy.
TEST_F(MainWindowTest, SubTabsOpenOnMsAndHoldTreeAndFilterInKeyOrder) {
  struct Case {
    const char* page;
    const QTabWidget* tabs;
    const TabMap<QTreeView*>* trees;
    const TabMap<CheckableComboBox*>* combos;
    std::string label;
    QAbstractItemView::EditTriggers edit_triggers;
    Qt::ContextMenuPolicy context_menu;
  };
  const Case cases[] = {
      {"Contracts", window->contracts_tabs, &window->contract_trees, &window->contract_item_combos,
       "Items:", QTreeView().editTriggers(), Qt::DefaultContextMenu},
      {"Ledger", window->ledger_tabs, &window->ledger_trees, &window->ledger_account_combos,
       "Accounts:", QAbstractItemView::NoEditTriggers, Qt::CustomContextMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(tab_texts(*c.tabs), SUB_TABS);
    EXPECT_EQ(c.tabs->tabText(c.tabs->currentIndex()), "MS");
    ASSERT_EQ(c.trees->size(), 4U);
    ASSERT_EQ(c.combos->size(), 4U);
    // Runs beside the map's iteration, so the test also shows that the map yields its keys in tab
    // order; alphabetical order would begin with Cloud, not PS.
    int position = 0;
    for (const auto& [key, tree] : *c.trees) {
      SCOPED_TRACE(key);
      EXPECT_EQ(QString::fromStdString(key), SUB_TABS[position]);
      expect_filtered_page(c.tabs->widget(position), tree, *c.combos->find(key), c.label);
      EXPECT_EQ(tree->editTriggers(), c.edit_triggers);
      EXPECT_EQ(tree->contextMenuPolicy(), c.context_menu);
      ++position;
    }
  }
}

TEST_F(MainWindowTest, StartUpReadsTheSourceRows) {
  ASSERT_TRUE(window->_raw_df_l.has_value());
  ASSERT_TRUE(window->_raw_df_c.has_value());
  EXPECT_EQ(window->_raw_df_l->rows(), 3U);
  // Headers are lower-cased and blanks become underscores, while other signs stay: "Reference No."
  // turns into "reference_no." with its dot.
  EXPECT_EQ(
      window->_raw_df_l->names(),
      (std::vector<std::string>{"account", "amount", "customer_id", "customer_name", "contract_id",
                                "contract_name", "posting_date", "reference_no."}));
  EXPECT_EQ(window->_raw_df_c->rows(), 3U);
  // All 11 headers of the contracts file count, including the last column, which has no value in
  // any row.
  EXPECT_EQ(window->_raw_df_c->cols(), 11U);
}

// The cells of every real as bits: equal tables may still differ in the sign of a zero.
std::vector<std::uint64_t> real_bits(const Table& table) {
  std::vector<std::uint64_t> bits;
  for (std::size_t c = 0; c < table.cols(); ++c) {
    for (const Value& cell : table.column(c)) {
      // 0.0 and -0.0 compare equal but differ in the top bit, so the bit patterns tell them apart.
      // Cells that are not reals are skipped; the table comparison covers them.
      if (cell.is_real()) bits.push_back(std::bit_cast<std::uint64_t>(cell.as_real()));
    }
  }
  return bits;
}

// The first start keeps the rows it has just written in place of reading them back; a later
// start reads them. Both must give the window the same rows.
TEST(MainWindowFirstStart, HoldsTheRowsALaterStartReads) {
  TempDir dir;
  ScopedWorkingDir cwd(dir.path());
  testing::write_all_inputs(dir);
  // Writes the ledger again with one more row. Its -0.0 is the value whose sign could be lost on
  // the way through the store, and its contract fields are empty.
  dir.write("data_source/ledger.csv",
            std::string(testing::LEDGER_CSV) + "40101-00,-0.0,C1,Acme,,,2024-03-15,R4\n");
  std::vector<Table> first;
  std::vector<Table> later;
  // Each window is destroyed at the end of its round, so the second start finds what the first one
  // wrote and has closed.
  for (std::vector<Table>* start : {&first, &later}) {
    const MainWindow window;
    // The optionals are tested before they are dereferenced, as a failed start leaves them without
    // a value.
    ASSERT_TRUE(window._raw_df_l && window._raw_df_c && window._backlog_df_general);
    *start = {*window._raw_df_l, *window._raw_df_c, *window._backlog_df_general};
  }
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_TRUE(first[i] == later[i]) << "table " << i;
    // Needed beside the comparison above, which would accept 0.0 in one table and -0.0 in the
    // other.
    EXPECT_EQ(real_bits(first[i]), real_bits(later[i])) << "table " << i;
  }
}

TEST(MainWindowWithoutInputs, OpensWithNothingLoaded) {
  TempDir dir;
  ScopedWorkingDir cwd(dir.path());
  MainWindow window;
  EXPECT_FALSE(window._raw_df_l.has_value());
  EXPECT_FALSE(window._raw_df_c.has_value());
  EXPECT_EQ(window.period_selector->count(), 0);
  EXPECT_EQ(window.from_selector->count(), 0);
  EXPECT_EQ(window.to_selector->count(), 0);
  // A tree that exists but has no model: the widgets are built even when there is no data to show.
  // The [0] dereferences the pointer that find returns.
  EXPECT_EQ(window.ledger_trees.find("MS")[0]->model(), nullptr);
  EXPECT_TRUE(window.category_map.empty());
  // A switch after a failed start reaches a refresh that must not fail.
  window.check_diff->toggle();
  window.check_highlight->toggle();
}

}  // namespace
}  // namespace corvanta
