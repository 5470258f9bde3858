// The real window started on small input files in a working folder of its own: the start-up
// pipeline's results, the refresh of every view, the sub-tab filters, kept expansion and the tint.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/decisions.h"
#include "support/temp_dir.h"
#include "ui/checkable_combo_box.h"
#include "ui/discrepancy_colors.h"
#include "ui/local_time.h"
#include "ui/main_window.h"
#include "ui/pipeline_inputs.h"
#include "ui/stream_to_file.h"

namespace corvanta {
namespace {

using testing::ScopedWorkingDir;
using testing::StreamToFile;
using testing::TempDir;

// The map's find() gives a pointer to the stored view pointer, hence the two dereferences. The key
// must be a known sub-tab, as a failed search is not checked here.
QTreeView& tree(const TabMap<QTreeView*>& trees, std::string_view key) { return **trees.find(key); }

QStringList headers(const QTreeView& view) {
  QStringList texts;
  const QAbstractItemModel* model = view.model();
  for (int c = 0; c < model->columnCount(); ++c) {
    texts.append(model->headerData(c, Qt::Horizontal).toString());
  }
  return texts;
}

QStringList top_texts(const QTreeView& view) {
  QStringList texts;
  const QAbstractItemModel* model = view.model();
  for (int r = 0; r < model->rowCount(); ++r) texts.append(model->index(r, 0).data().toString());
  return texts;
}

// The first-column cell of the row with that text under `parent`.
QModelIndex row_named(const QAbstractItemModel& model, const QString& text,
                      const QModelIndex& parent = {}) {
  for (int r = 0; r < model.rowCount(parent); ++r) {
    const QModelIndex index = model.index(r, 0, parent);
    if (index.data().toString() == text) return index;
  }
  // The search goes on to return an invalid index, so the failure is recorded here, where the
  // missing text is known.
  ADD_FAILURE() << "no row " << text.toStdString();
  return {};
}

// Tells a cell without any background of its own, which gives no value, from one painted in some
// colour.
std::optional<QColor> background(const QModelIndex& index) {
  const QVariant brush = index.data(Qt::BackgroundRole);
  if (!brush.isValid()) return std::nullopt;
  return brush.value<QBrush>().color();
}

// Ticks or unticks one code in a filter drop-down as a click in its popup would.
void toggle_code(CheckableComboBox& combo, const QString& code) {
  auto* model = qobject_cast<QStandardItemModel*>(combo.model());
  ASSERT_NE(model, nullptr);
  const QList<QStandardItem*> found = model->findItems(code);
  // The search matches whole texts, and a code that is missing or listed twice stops the helper
  // before it changes anything.
  ASSERT_EQ(found.size(), 1);
  QStandardItem* item = found.front();
  item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  // Emitted after the state has changed, so whoever reads the ticks in response sees the new ones.
  emit combo.selectionChanged();
}

const QStringList FIRST_HALF_2024{"2024-01", "2024-02", "2024-03", "2024-04", "2024-05", "2024-06"};

// A window started on 15 August 2024 on the fifteen-month inputs.
class PipelineWindowTest : public ::testing::Test {
 protected:
  // The inputs must be written first, because the window loads them while it is being constructed.
  PipelineWindowTest() {
    testing::write_pipeline_inputs(dir);
    window = std::make_unique<MainWindow>();
  }

  MainWindow& w() { return *window; }

  // The order of these members matters. Folder, working directory and fixed time are ready before
  // the constructor's body creates the window, and as members are destroyed in reverse, the window
  // goes before any of them.
  TempDir dir;
  ScopedWorkingDir cwd{dir.path()};
  LocalTimeOverride now{testing::local_date(2024, 8, 15)};
  std::unique_ptr<MainWindow> window;
};

TEST_F(PipelineWindowTest, StartUpFillsEveryViewOnce) {
  EXPECT_EQ(w().update_views_runs(), 1);
  ASSERT_EQ(w().all_months.size(), 15U);
  EXPECT_EQ(w().all_months.front(), "2023-04");
  EXPECT_EQ(w().all_months.back(), "2024-06");
  for (QComboBox* selector : {w().period_selector, w().from_selector, w().to_selector}) {
    EXPECT_EQ(selector->count(), 15);
  }
  EXPECT_TRUE(w().lbl_status->text().isEmpty());

  // In August 2024 the default range begins at 2024-01, and as 2024-12 is not listed it ends at
  // the last month, 2024-06. That gives six month columns out of the fifteen months.
  const QStringList name_and_months = QStringList{"Name"} + FIRST_HALF_2024;
  for (const auto& [key, view] : w().contract_trees) {
    SCOPED_TRACE("Contracts " + key);
    ASSERT_NE(view->model(), nullptr);
    EXPECT_EQ(headers(*view), name_and_months);
  }
  // Delta is absent although its item L999 is ticked on this sub-tab: its only line is terminated.
  EXPECT_EQ(top_texts(tree(w().contract_trees, "MS")),
            QStringList({"C1 - Acme", "C3 - Gamma", "Total"}));
  EXPECT_EQ(top_texts(tree(w().contract_trees, "PS")), QStringList({"C2 - Beta", "Total"}))
      << "the PS sub-tab shows items the window-wide pivot leaves out";
  // With no item ticked there is not even a Total row.
  EXPECT_EQ(tree(w().contract_trees, "Other Resell").model()->rowCount(), 0);
  EXPECT_EQ(top_texts(tree(w().ledger_trees, "MS")), QStringList({"C1 - Acme", "Total"}));
  EXPECT_EQ(top_texts(tree(w().ledger_trees, "Cloud")), QStringList({"C3 - Gamma", "Total"}));
  EXPECT_EQ(headers(*w().tree_summary), QStringList{"Category"} + FIRST_HALF_2024);
  ASSERT_NE(w().tree_backlog->model(), nullptr);
  EXPECT_EQ(w().tree_backlog->model()->rowCount(), 2) << "Beta and Total";
}

TEST_F(PipelineWindowTest, FilterListsAndDefaultTicks) {
  const CheckableComboBox& contract_ms = **w().contract_item_combos.find("MS");
  // Each drop-down offers items beyond its own; the sub-tabs differ in which are ticked.
  EXPECT_EQ(contract_ms.all_items(), QStringList({"I900", "L100", "L203", "L999"}));
  EXPECT_EQ(contract_ms.selected_items(), QStringList({"L100", "L203", "L999"}))
      << "an item no table names is ticked on MS only";
  EXPECT_EQ((*w().contract_item_combos.find("PS"))->selected_items(), QStringList{"I900"});
  EXPECT_EQ((*w().contract_item_combos.find("Cloud"))->selected_items(), QStringList{"L203"});
  EXPECT_TRUE((*w().contract_item_combos.find("Other Resell"))->selected_items().isEmpty());

  const CheckableComboBox& ledger_ms = **w().ledger_account_combos.find("MS");
  // The ledger file writes account 40101-00, which is listed as 40101.
  EXPECT_EQ(ledger_ms.all_items(), QStringList({"40101", "42001", "43001"}))
      << "accounts are listed by their base account";
  EXPECT_EQ(ledger_ms.selected_items(), QStringList{"40101"});
  EXPECT_EQ((*w().ledger_account_combos.find("PS"))->selected_items(), QStringList{"42001"});

  const Table* other = w()._contract_tab_pivots.find("Other Resell");
  ASSERT_NE(other, nullptr);
  // An empty selection still leaves a contract pivot its five key columns, only without months.
  // The ledger tables below have no columns at all in the same situation.
  EXPECT_EQ(other->names(), (std::vector<std::string>{"customer_id", "customer_name", "contract_id",
                                                      "contract_name", "line_number"}));
  EXPECT_EQ(w()._ledger_tab_pivots.find("Other Resell")->cols(), 0U);
  EXPECT_EQ(w()._ledger_tab_diffs.find("Other Resell")->cols(), 0U);
}

TEST_F(PipelineWindowTest, ReversedRangeShowsTheMonthsInOrderAndTheMark) {
  // After this line the range is 2024-05 to 2024-06 and still in order. It is the next one,
  // setting the end to 2024-02, that reverses it.
  w().from_selector->setCurrentText("2024-05");
  w().to_selector->setCurrentText("2024-02");
  const std::vector<MonthLabel> feb_to_may{"2024-02", "2024-03", "2024-04", "2024-05"};
  EXPECT_EQ(w().get_visible_range(), feb_to_may);
  EXPECT_EQ(w().lbl_status->text(), QString::fromUtf8("\u25CF"));
  const QStringList months{"2024-02", "2024-03", "2024-04", "2024-05"};
  EXPECT_EQ(headers(tree(w().ledger_trees, "PS")), QStringList{"Name"} + months);
  EXPECT_EQ(headers(*w().tree_summary), QStringList{"Category"} + months);

  // Both ends are now 2024-02. A single month does not count as reversed, so the mark disappears.
  w().from_selector->setCurrentText("2024-02");
  EXPECT_EQ(w().get_visible_range(), std::vector<MonthLabel>{"2024-02"});
  EXPECT_TRUE(w().lbl_status->text().isEmpty());
}

TEST_F(PipelineWindowTest, RowsWithoutActivityInTheRangeLeaveTheTree) {
  // Beta's only posting is in 2024-02.
  w().from_selector->setCurrentText("2024-03");
  // The tree loses its rows but keeps a model whose headers follow the new range.
  QTreeView& ps = tree(w().ledger_trees, "PS");
  EXPECT_EQ(ps.model()->rowCount(), 0) << "not even a Total row";
  EXPECT_EQ(headers(ps), QStringList({"Name", "2024-03", "2024-04", "2024-05", "2024-06"}));
}

TEST_F(PipelineWindowTest, DropDownTogglesRepivotOnlyTheirOwnSubTab) {
  // The models are collected in the order in which the second loop walks the same maps, so
  // before[i] belongs to the same view there.
  std::vector<const QAbstractItemModel*> before;
  for (const auto* trees : {&w().contract_trees, &w().ledger_trees}) {
    for (const auto& [key, view] : *trees) before.push_back(view->model());
  }
  // A copy, so that a later change to the window's own table would show in the comparison.
  const Table p_l_before = *w().p_l;

  toggle_code(**w().contract_item_combos.find("PS"), "L100");
  toggle_code(**w().ledger_account_combos.find("MS"), "43001");

  std::size_t i = 0;
  for (const auto* trees : {&w().contract_trees, &w().ledger_trees}) {
    for (const auto& [key, view] : *trees) {
      const bool toggled = (trees == &w().contract_trees && key == "PS") ||
                           (trees == &w().ledger_trees && key == "MS");
      SCOPED_TRACE(key);
      // A rebuilt view has a different model object. The two toggled sub-tabs must have one, and
      // the others must still hold the model they had.
      EXPECT_EQ(view->model() != before[i++], toggled);
    }
  }
  // L100 is Acme's item, so ticking it on PS adds Acme beside Beta. In the same way account 43001
  // brings Gamma to the MS ledger.
  EXPECT_EQ(top_texts(tree(w().contract_trees, "PS")),
            QStringList({"C1 - Acme", "C2 - Beta", "Total"}));
  EXPECT_EQ(top_texts(tree(w().ledger_trees, "MS")),
            QStringList({"C1 - Acme", "C3 - Gamma", "Total"}));
  EXPECT_TRUE(*w().p_l == p_l_before) << "the window-wide pivot ignores the ticks";

  // Unticks both codes, which leaves PS with nothing selected: five key columns, no months and no
  // rows.
  toggle_code(**w().contract_item_combos.find("PS"), "I900");
  toggle_code(**w().contract_item_combos.find("PS"), "L100");
  EXPECT_EQ(w()._contract_tab_pivots.find("PS")->cols(), 5U);
  EXPECT_EQ(tree(w().contract_trees, "PS").model()->rowCount(), 0);
  EXPECT_EQ(w().update_views_runs(), 1) << "a toggle refreshes one sub-tab, not every view";
}

TEST_F(PipelineWindowTest, ExpandedRowsSurviveARefresh) {
  QTreeView& ms = tree(w().ledger_trees, "MS");
  const QModelIndex acme = row_named(*ms.model(), "C1 - Acme");
  // Both levels are opened, customer and contract, so the refresh has to find a nested row again
  // and not just a top-level one.
  ms.expand(acme);
  ms.expand(row_named(*ms.model(), "K1 - Acme MS", acme));
  QTreeView& contracts = tree(w().contract_trees, "MS");
  const QModelIndex gamma = row_named(*contracts.model(), "C3 - Gamma");
  // A contract expanded under a collapsed customer does not carry over.
  contracts.expand(row_named(*contracts.model(), "K3 - Gamma Cloud", gamma));

  const QAbstractItemModel* old_model = ms.model();
  w().from_selector->setCurrentText("2024-03");
  // Asserted, since the expansion would survive trivially if the model had not been replaced.
  ASSERT_NE(ms.model(), old_model);

  // The earlier indexes belong to the old model, so every row is looked up again by its text in
  // the new one.
  const QModelIndex acme_again = row_named(*ms.model(), "C1 - Acme");
  EXPECT_TRUE(ms.isExpanded(acme_again));
  EXPECT_TRUE(ms.isExpanded(row_named(*ms.model(), "K1 - Acme MS", acme_again)));
  // This row was never opened, so the refresh must not open a customer's whole branch.
  EXPECT_FALSE(ms.isExpanded(row_named(*ms.model(), "Category", acme_again)));
  const QModelIndex gamma_again = row_named(*contracts.model(), "C3 - Gamma");
  EXPECT_FALSE(contracts.isExpanded(gamma_again));
  EXPECT_FALSE(
      contracts.isExpanded(row_named(*contracts.model(), "K3 - Gamma Cloud", gamma_again)));
}

TEST_F(PipelineWindowTest, TintFollowsTheHighlightMonthAndTheSwitch) {
  struct Case {
    const char* month;
    std::optional<QColor> tint;
  };
  // The contract amount is 1000 each month. February's posting matches it; March's 1100 is off by
  // 100 / 1000 = 10 %, which still counts as minor; April's 1200 is off by 20 % and counts as
  // major.
  const Case cases[] = {
      {"2024-02", std::nullopt},
      {"2024-03", DISCREPANCY_MINOR_BG},  // 1100 against 1000: exactly 10 %
      {"2024-04", DISCREPANCY_MAJOR_BG},
  };
  QTreeView& ms = tree(w().ledger_trees, "MS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    w().period_selector->setCurrentText(c.month);
    // Looked up after the month has been set, so the index belongs to the model the view holds
    // now.
    const QModelIndex acme = row_named(*ms.model(), "C1 - Acme");
    EXPECT_EQ(background(acme), c.tint);
    EXPECT_EQ(background(acme.siblingAtColumn(3)), c.tint) << "every column of the row";
    EXPECT_EQ(background(row_named(*ms.model(), "K1 - Acme MS", acme)), c.tint);
    // Gamma's contract has no MS ledger amount, but only the MS sub-tab is ever tinted.
    const QTreeView& cloud = tree(w().ledger_trees, "Cloud");
    EXPECT_EQ(background(row_named(*cloud.model(), "C3 - Gamma")), std::nullopt);
  }
  // Gamma does have a discrepancy colour for this month, so its untinted row on the Cloud sub-tab
  // comes from the choice of sub-tab and not from a lack of data.
  EXPECT_TRUE(w()._compute_discrepancy_colors("2024-04").contains("C3"));

  // The highlight month is still 2024-04, whose row was tinted a moment ago, so only the switch
  // can have removed the colour.
  w().check_highlight->setChecked(false);
  EXPECT_EQ(background(row_named(*ms.model(), "C1 - Acme")), std::nullopt);
}

TEST_F(PipelineWindowTest, RepeatedRefreshesHoldOneModelPerView) {
  // Ten toggles make ten refreshes and leave the switch as it was at the start.
  for (int i = 0; i < 10; ++i) w().check_diff->toggle();
  // Objects given to deleteLater() go only when this event is handled. No event loop is running
  // here, so the events are sent by hand before the children are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<QTreeView*> views{w().tree_summary, w().tree_backlog};
  for (const auto* trees : {&w().contract_trees, &w().ledger_trees}) {
    for (const auto& [key, view] : *trees) views.push_back(view);
  }
  for (const QTreeView* view : views) {
    // Models are children of their view, so one that was replaced but not deleted would still be
    // found here.
    EXPECT_EQ(view->findChildren<QAbstractItemModel*>().size(), 1);
    // The view's own selection model and its header's.
    EXPECT_LE(view->findChildren<QItemSelectionModel*>().size(), 2);
  }
}

TEST_F(PipelineWindowTest, FailedRefreshIsReportedAndRestoresTheCursor) {
  // A sub-tab table that no tree can be built from: rows, but too few key columns.
  Table broken;
  // One key column instead of the five that a contract pivot carries.
  broken.add_column("customer_id", Cells{Value::text("C1")});
  broken.add_column("2024-01", Cells{Value::real(5.0)});
  w()._contract_tab_pivots["Cloud"] = broken;
  // These two models show how far the refresh gets: PS comes before the broken Cloud table, and
  // the ledger trees come after it.
  const QAbstractItemModel* ps_before = tree(w().contract_trees, "PS").model();
  const QAbstractItemModel* ledger_before = tree(w().ledger_trees, "PS").model();

  const TempDir logs;
  StreamToFile err(stderr, logs.path() / "err.txt");
  w().check_diff->toggle();
  const std::vector<std::string> reported = err.finish();

  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front().rfind("Failure in update_views", 0), 0U) << reported.front();
  // An override cursor left in place would stay over the whole application, so it has to be taken
  // off on the failure path too.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A failed refresh is not rolled back: views built before the failure keep their new models.
  EXPECT_NE(tree(w().contract_trees, "PS").model(), ps_before) << "refreshed before the failure";
  EXPECT_EQ(tree(w().ledger_trees, "PS").model(), ledger_before) << "not reached";
}

TEST(PipelineStoredDecisions, AreCountedAndLaidOverTheComputedMap) {
  TempDir dir;
  testing::write_pipeline_inputs(dir);
  ScopedWorkingDir cwd(dir.path());
  const LocalTimeOverride now(testing::local_date(2024, 8, 15));
  std::size_t computed_pairs = 0;
  {
    // The first window creates the database and tells how many pairs are computed without any
    // stored decision. It is gone before the decisions are saved, and the second window reads them
    // when it starts.
    MainWindow first;
    computed_pairs = first.category_map.size();
  }
  save_category_override("C9", "K9", "2024-01", 1);  // a pair the contracts do not know
  save_category_override("C1", "K1", "2024-02", -2);
  save_ledger_assignment("R1", "C1", "K1", "Acme MS");
  // Counted as a second assignment, so a reference alone does not identify one; a key without the
  // customer would make it 1.
  save_ledger_assignment("R1", "C3", "K3", "Gamma Cloud");  // same reference, other customer

  const TempDir logs;
  StreamToFile out(stdout, logs.path() / "out.txt");
  MainWindow window;
  const std::vector<std::string> lines = out.finish();

  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "--- [CHECK] Applied 2 ledger assignment(s). ---"),
      lines.end());
  // The number reported is that of the computed pairs, so the stored pair C9/K9 is not part of it.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "--- [CHECK] Category map built for " + std::to_string(computed_pairs) +
                          " (customer, contract) pairs. ---"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "--- [CHECK] Loaded 2 manual category override(s). ---"),
            lines.end());
  // An override for a pair the contracts lack adds that pair to the map, holding just the one
  // stored month.
  const MonthCodes* unknown_pair = window.category_map.find({"C9", "K9"});
  ASSERT_NE(unknown_pair, nullptr);
  EXPECT_EQ(*unknown_pair, (MonthCodes{{"2024-01", 1}}));
  EXPECT_EQ(window.category_map.code({"C1", "K1"}, "2024-02"), -2);
  // The base map keeps the computed codes only, while the overrides are laid over category_map.
  EXPECT_FALSE(window._base_category_map.contains({"C9", "K9"}));
  EXPECT_EQ(window.manual_override_keys.size(), 2U);
}

TEST(PipelineWithoutDatedRows, OpensWithEmptySelectorsAndViews) {
  TempDir dir;
  // The posting date is empty here, as is the scheduled date in the contracts below, so neither
  // file yields a month.
  dir.write("data_source/ledger.csv",
            "Account,Amount,Customer ID,Customer Name,Contract ID,Contract Name,Posting Date,"
            "Reference No.\n40101,-10,C1,Acme,K1,Acme MS,,R1\n");
  dir.write("data_source/contracts.csv",
            "Customer ID,Customer Name,Contract ID,Contract Name,Line Number,Item,"
            "Item Description,Scheduled Posting Date,Amount,Status,MRR Category\n"
            "C1,Acme,K1,Acme MS,1,L100,Managed,,1000,Active,\n");
  ScopedWorkingDir cwd(dir.path());
  const TempDir logs;
  StreamToFile out(stdout, logs.path() / "out.txt");
  MainWindow window;
  const std::vector<std::string> lines = out.finish();

  EXPECT_TRUE(window.all_months.empty());
  EXPECT_EQ(window.period_selector->count(), 0);
  // -1 is what an empty combo box has as its current index; code that takes a month from it must
  // expect that.
  EXPECT_EQ(window.period_selector->currentIndex(), -1);
  EXPECT_TRUE(window.lbl_status->text().isEmpty());
  EXPECT_EQ(tree(window.ledger_trees, "MS").model()->rowCount(), 0);
  EXPECT_EQ(headers(*window.tree_summary), QStringList{"Category"});
  std::size_t timing_lines = 0;
  // Having no months is not an error: no load error may appear, and the three timing lines show
  // that the pipeline ran to its end. The start-up's own timing lines are absent, because the
  // window is built directly.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("Data Load Error: ", 0), std::string::npos) << line;
    if (line.rfind("[timing] ", 0) == 0) ++timing_lines;
  }
  EXPECT_EQ(timing_lines, 3U);
}

TEST(PipelineWithoutInputs, SwitchesAndSelectorsStayHarmless) {
  TempDir dir;
  ScopedWorkingDir cwd(dir.path());
  const TempDir logs;
  MainWindow window;  // the pipeline fails at its first read
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The redirect begins after the window is built, so the report of the failed load is not among
  // the lines checked below.
  StreamToFile err(stderr, logs.path() / "err.txt");
  window.check_diff->toggle();
  window.check_highlight->toggle();
  window.rb_backlog_recurring->click();
  window.chk_backlog_outstanding->toggle();
  // The selector has no entries, so this text matches none and sets off no refresh.
  window.from_selector->setCurrentText("2024-01");
  for (const auto& [key, combo] : window.ledger_account_combos) emit combo->selectionChanged();
  window.update_views();
  const std::vector<std::string> failures = err.finish();

  // front() is evaluated only when the check fails, which is when the list has an element.
  EXPECT_TRUE(failures.empty()) << failures.front();
  // The failed load at construction is not in the count, so it ended before reaching a refresh.
  // The recurring button, the outstanding box and the filter signals add nothing either.
  EXPECT_EQ(window.update_views_runs(), 3) << "the two switches and the direct call";
  for (const auto& [key, view] : window.ledger_trees) {
    // The refresh installs a model even without data, so code that reads a view's model after it
    // does not meet a null pointer.
    ASSERT_NE(view->model(), nullptr);
    EXPECT_EQ(view->model()->rowCount(), 0);
  }
  EXPECT_EQ(window.tree_summary->model()->rowCount(), 0);
  EXPECT_TRUE(window._compute_discrepancy_colors("2024-01").empty());
}

}  // namespace
}  // namespace corvanta
