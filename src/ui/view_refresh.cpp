// The window-wide refresh and the refresh of each Contracts and Ledger sub-tab. Every refresh
// installs brand-new models and carries the expanded rows over.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analytics/months.h"
#include "core/task_pool.h"
#include "models/summary_builder.h"
#include "models/tree_builder.h"
#include "ui/active_rows.h"
#include "ui/column_fit.h"
#include "ui/discrepancy_colors.h"
#include "ui/main_window.h"
#include "ui/model_install.h"
#include "ui/month_range.h"
#include "ui/wait_cursor.h"

namespace corvanta {
namespace {

const QString REVERSED_RANGE_MARK = QStringLiteral("\u25CF");

// A share of the entry of a sub-tab map; a key it does not hold stands for an empty table.
Table table_of(const TabMap<Table>& tables, std::string_view key) {
  const Table* table = tables.find(key);
  return table != nullptr ? *table : Table{};
}

// A copy of a sub-tab's layout cache (a share of what it knows), empty for a new key.
PivotLayoutCache layout_cache_of(const TabMap<PivotLayoutCache>& caches, std::string_view key) {
  const PivotLayoutCache* cache = caches.find(key);
  return cache != nullptr ? *cache : PivotLayoutCache{};
}

AssignmentKeySet assigned_keys(const AssignmentMap& assignments) {
  AssignmentKeySet keys;
  keys.reserve(assignments.size());
  for (const auto& [key, pair] : assignments) keys.insert(key);
  return keys;
}

// Whether the first five columns are the key columns of a month pivot, so a tree can be built
// straight from the pivot's active rows.
bool has_key_columns(const Table& table) {
  constexpr std::size_t kKeyColumns = 5;
  if (table.cols() < kKeyColumns) return false;
  for (std::size_t c = 0; c < kKeyColumns; ++c) {
    if (is_month_column(table.name(c))) return false;
  }
  return true;
}

// A tree made ready off the GUI thread, and the layout cache of its table as it now stands.
struct PreparedTab {
  PreparedTree tree;
  PivotLayoutCache layouts;
  // The discrepancy tint the tree was drawn with, and what it was made of.
  std::optional<DiscrepancyCache::Request> tint_request;
  std::shared_ptr<const DiscrepancyColors> tint;
};

// The tree of the active rows of `source` over the visible months. The rows are not copied out
// of the pivot, and the pivot's layout is made once for all the refreshes it sees: `layouts`
// comes in as the window holds it and goes out with any layout made.
PreparedTab active_rows_tree(const Table& source, PivotLayoutCache layouts,
                             const MonthLabel& highlight_m, const std::vector<MonthLabel>& visible,
                             bool is_diff, const TreeOptions& options) {
  if (!has_key_columns(source)) {
    return {prepare_tree(keep_active_rows(source, visible, is_diff), highlight_m, visible, options),
            std::move(layouts), std::nullopt, nullptr};
  }
  const std::vector<std::size_t> rows = active_rows(source, visible, is_diff);
  const std::shared_ptr<const PivotLayout> layout =
      rows.empty() ? nullptr : layouts.layout_of(source);
  return {prepare_tree_of_rows(source, layout.get(), rows, highlight_m, visible, options),
          std::move(layouts), std::nullopt, nullptr};
}

// Installs the tree model with the tree's expanded rows kept.
void replace_tree_model(const MainWindow& window, QTreeView& tree,
                        std::unique_ptr<QAbstractItemModel> model) {
  const ExpandedRows expanded = window._save_expanded(&tree);
  install_model(tree, std::move(model));
  tree.resizeColumnToContents(0);
  // Total figures are drawn in a larger bold font than the column's other cells.
  fit_columns_to_total_row(tree);
  window._restore_expanded(&tree, expanded);
}

// One sub-tab's refresh: what it needs is read from the window first, as values; its tree is
// then prepared on any thread, and the GUI thread installs the model and puts the layouts back.
struct TabRefresh {
  QTreeView* tree = nullptr;
  // The window's layout caches and the key of this one, and its discrepancy tint, written on
  // the GUI thread only.
  TabMap<PivotLayoutCache>* layouts = nullptr;
  DiscrepancyCache* tints = nullptr;
  TabKey key;
  std::function<PreparedTab()> prepare;
};

void install(const MainWindow& window, const TabRefresh& refresh, PreparedTab prepared) {
  (*refresh.layouts)[refresh.key] = std::move(prepared.layouts);
  if (prepared.tint_request && refresh.tints != nullptr) {
    refresh.tints->remember(std::move(*prepared.tint_request), std::move(prepared.tint));
  }
  replace_tree_model(window, *refresh.tree, make_tree_model(std::move(prepared.tree)));
}

std::optional<TabRefresh> contract_tab_refresh(MainWindow& window, std::string_view key) {
  QTreeView* const* tree = window.contract_trees.find(key);
  if (tree == nullptr) return std::nullopt;
  TabMap<PivotLayoutCache>* layouts = &window._contract_tab_layouts;
  return TabRefresh{
      *tree, layouts, nullptr, TabKey(key),
      [source = table_of(window._contract_tab_pivots, key),
       layouts = layout_cache_of(*layouts, key), visible_months = window.get_visible_range(),
       highlight_m = window.period_selector->currentText().toStdString()] {
        return active_rows_tree(source, layouts, highlight_m, visible_months, false, {});
      }};
}

// What a ledger tree is built with, owned by its refresh.
struct LedgerTreeInputs {
  std::optional<DiscrepancyCache::Request> tint_request;
  std::optional<CategoryMap> category_map;
  std::shared_ptr<const OverrideKeySet> manual_keys;
  std::shared_ptr<const AssignmentKeySet> assigned_refs;
};

std::optional<TabRefresh> ledger_tab_refresh(
    MainWindow& window, std::string_view key,
    const std::shared_ptr<const AssignmentKeySet>& assigned_refs) {
  QTreeView* const* tree = window.ledger_trees.find(key);
  if (tree == nullptr) return std::nullopt;
  const MonthLabel highlight_m = window.period_selector->currentText().toStdString();
  const bool use_diff = window.check_diff->isChecked();

  const bool is_ms = key == "MS";
  auto inputs = std::make_shared<LedgerTreeInputs>();
  inputs->assigned_refs = assigned_refs;
  if (is_ms) {
    inputs->category_map = window.category_map;
    inputs->manual_keys = std::make_shared<const OverrideKeySet>(window.manual_override_keys);
    if (window.check_highlight->isChecked()) {
      inputs->tint_request = window._discrepancy_cache.request(
          window.p_c ? &*window.p_c : nullptr, window.p_l ? &*window.p_l : nullptr, highlight_m);
    }
  }
  TabMap<PivotLayoutCache>* layouts =
      use_diff ? &window._ledger_diff_layouts : &window._ledger_tab_layouts;
  return TabRefresh{
      *tree, layouts, &window._discrepancy_cache, TabKey(key),
      [source = table_of(use_diff ? window._ledger_tab_diffs : window._ledger_tab_pivots, key),
       layouts = layout_cache_of(*layouts, key), highlight_m, use_diff, inputs,
       visible_months = window.get_visible_range()] {
        std::shared_ptr<const DiscrepancyColors> tint =
            inputs->tint_request ? inputs->tint_request->colors() : nullptr;
        TreeOptions options;
        options.is_ledger = true;
        options.is_diff_view = use_diff;
        options.reference_totals = tint.get();
        options.category_map = inputs->category_map ? &*inputs->category_map : nullptr;
        options.manual_keys = inputs->manual_keys.get();
        options.assigned_refs = inputs->assigned_refs.get();
        PreparedTab prepared =
            active_rows_tree(source, layouts, highlight_m, visible_months, use_diff, options);
        prepared.tint_request = inputs->tint_request;
        prepared.tint = std::move(tint);
        return prepared;
      }};
}

std::shared_ptr<const AssignmentKeySet> assigned_keys_of(const MainWindow& window) {
  return std::make_shared<const AssignmentKeySet>(assigned_keys(window.ledger_assignments));
}

}  // namespace

std::vector<MonthLabel> MainWindow::get_visible_range() const {
  return visible_range(all_months, from_selector->currentText().toStdString(),
                       to_selector->currentText().toStdString());
}

Table MainWindow::filter_active_rows(const Table& df,
                                     const std::vector<MonthLabel>& requested_months,
                                     bool is_diff) const {
  return keep_active_rows(df, requested_months, is_diff);
}

std::optional<Table> MainWindow::filter_active_rows(const std::optional<Table>& df,
                                                    const std::vector<MonthLabel>& requested_months,
                                                    bool is_diff) const {
  if (!df) return std::nullopt;
  return keep_active_rows(*df, requested_months, is_diff);
}

void MainWindow::update_views() {
  ++update_views_runs_;
  const WaitCursor wait;
  const std::vector<MonthLabel> visible_months = get_visible_range();
  const bool reversed = is_reversed_range(all_months, from_selector->currentText().toStdString(),
                                          to_selector->currentText().toStdString());
  lbl_status->setText(reversed ? REVERSED_RANGE_MARK : QString());

  // Each sub-tab's tree is prepared on the pool from values; the models are installed here.
  const std::shared_ptr<const AssignmentKeySet> assigned_refs = assigned_keys_of(*this);
  std::vector<TabRefresh> refreshes;
  for (std::string_view key : CONTRACT_TAB_KEYS) {
    if (auto refresh = contract_tab_refresh(*this, key)) refreshes.push_back(std::move(*refresh));
  }
  for (std::string_view key : LEDGER_TAB_KEYS) {
    if (auto refresh = ledger_tab_refresh(*this, key, assigned_refs)) {
      refreshes.push_back(std::move(*refresh));
    }
  }
  // Every tree and the summary are prepared side by side; each tree is installed as soon as it is
  // ready, in tab order, while the later ones are still being prepared.
  std::vector<Pending<PreparedTab>> prepared;
  prepared.reserve(refreshes.size());
  for (const TabRefresh& refresh : refreshes) prepared.push_back(start_on_pool(refresh.prepare));
  Pending<PreparedTree> summary =
      start_on_pool([categories = category_map, diff = p_l_diff, visible_months] {
        return prepare_category_summary(categories, diff ? &*diff : nullptr, visible_months);
      });
  for (std::size_t i = 0; i < refreshes.size(); ++i) {
    install(*this, refreshes[i], prepared[i].get());
  }
  install_model(*tree_summary, make_tree_model(summary.get()));
  tree_summary->resizeColumnToContents(0);
  fit_columns_to_total_row(*tree_summary);
}

void MainWindow::_refresh_contract_tab(std::string_view key) {
  if (const auto refresh = contract_tab_refresh(*this, key)) {
    install(*this, *refresh, refresh->prepare());
  }
}

void MainWindow::_refresh_ledger_tab(std::string_view key) {
  if (const auto refresh = ledger_tab_refresh(*this, key, assigned_keys_of(*this))) {
    install(*this, *refresh, refresh->prepare());
  }
}

}  // namespace corvanta
