// The window-wide refresh and the refresh of each Contracts and Ledger sub-tab. Every refresh
// installs brand-new models and carries the expanded rows over.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeView>

#include "models/summary_builder.h"
#include "models/tree_builder.h"
#include "ui/active_rows.h"
#include "ui/column_fit.h"
#include "analytics/months.h"
#include "ui/main_window.h"
#include "ui/model_install.h"
#include "ui/month_range.h"
#include "ui/wait_cursor.h"

namespace corvanta {
namespace {

const QString REVERSED_RANGE_MARK = QStringLiteral("\u25CF");

// The entry of a sub-tab map; a key it does not hold stands for an empty table.
const Table& table_of(const TabMap<Table>& tables, std::string_view key) {
  static const Table empty;
  const Table* table = tables.find(key);
  return table != nullptr ? *table : empty;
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

// The tree of the active rows of `source` over the visible months. The rows are not copied out
// of the pivot, and the pivot's layout is made once for all the refreshes it sees.
std::unique_ptr<QAbstractItemModel> active_rows_model(const MainWindow& window, const Table& source,
                                                      PivotLayoutCache& layouts,
                                                      const MonthLabel& highlight_m,
                                                      const std::vector<MonthLabel>& visible,
                                                      bool is_diff, const TreeOptions& options) {
  if (!has_key_columns(source)) {
    return build_qt_model(window.filter_active_rows(source, visible, is_diff), highlight_m,
                          visible, options);
  }
  const std::vector<std::size_t> rows = active_rows(source, visible, is_diff);
  const std::shared_ptr<const PivotLayout> layout =
      rows.empty() ? nullptr : layouts.layout_of(source);
  return build_qt_model_of_rows(source, layout.get(), rows, highlight_m, visible, options);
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

  for (std::string_view key : CONTRACT_TAB_KEYS) _refresh_contract_tab(key);
  for (std::string_view key : LEDGER_TAB_KEYS) _refresh_ledger_tab(key);

  install_model(*tree_summary, build_category_summary_model(
                                   category_map, p_l_diff ? &*p_l_diff : nullptr, visible_months));
  tree_summary->resizeColumnToContents(0);
  fit_columns_to_total_row(*tree_summary);
}

void MainWindow::_refresh_contract_tab(std::string_view key) {
  QTreeView* const* tree = contract_trees.find(key);
  if (tree == nullptr) return;
  const std::vector<MonthLabel> visible_months = get_visible_range();
  const MonthLabel highlight_m = period_selector->currentText().toStdString();
  replace_tree_model(*this, **tree,
                     active_rows_model(*this, table_of(_contract_tab_pivots, key),
                                       _contract_tab_layouts[key], highlight_m, visible_months,
                                       false, TreeOptions{}));
}

void MainWindow::_refresh_ledger_tab(std::string_view key) {
  QTreeView* const* tree = ledger_trees.find(key);
  if (tree == nullptr) return;
  const std::vector<MonthLabel> visible_months = get_visible_range();
  const MonthLabel highlight_m = period_selector->currentText().toStdString();
  const bool use_diff = check_diff->isChecked();
  const Table& source = table_of(use_diff ? _ledger_tab_diffs : _ledger_tab_pivots, key);

  const bool is_ms = key == "MS";
  std::optional<DiscrepancyColors> discrepancy_colors;
  if (is_ms && check_highlight->isChecked()) {
    discrepancy_colors = _compute_discrepancy_colors(highlight_m);
  }
  const AssignmentKeySet assigned_refs = assigned_keys(ledger_assignments);

  TreeOptions options;
  options.is_ledger = true;
  options.is_diff_view = use_diff;
  options.reference_totals = discrepancy_colors ? &*discrepancy_colors : nullptr;
  options.category_map = is_ms ? &category_map : nullptr;
  options.manual_keys = is_ms ? &manual_override_keys : nullptr;
  options.assigned_refs = &assigned_refs;
  PivotLayoutCache& layouts = (use_diff ? _ledger_diff_layouts : _ledger_tab_layouts)[key];
  replace_tree_model(*this, **tree,
                     active_rows_model(*this, source, layouts, highlight_m, visible_months,
                                       use_diff, options));
}

}  // namespace corvanta
