#pragma once
// The application's single window: main tabs over stacked pages, the month and view controls,
// the Contracts and Ledger sub-tabs with their filters, the MRR summary and the backlog. The
// window owns every table and map of the running program.
//
// Widgets and state are public members: the refresh, the handlers, the dialogs' callers and the
// export all work on them, as the window's own parts.

#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/contract_index.h"
#include "analytics/ledger_index.h"
#include "core/category_map.h"
#include "core/definitions.h"
#include "core/types.h"
#include "models/tree_builder.h"
#include "store/queries.h"
#include "table/table.h"
#include "ui/discrepancy_colors.h"
#include "ui/expansion_state.h"
#include "ui/tab_map.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTreeView;
class QWidget;

namespace corvanta {

class CheckableComboBox;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Builds every widget and fixed connection, then runs initial_load.
  MainWindow();

  // Start-up data pipeline; reports its own failures and never throws.
  void initial_load();

  // Window-wide refresh of the contract, ledger and summary views. Throws on failure; the
  // connections run it guarded.
  void update_views();

  // --- View refresh, sub-tabs, filters and tint ---
  // The visible months: From..To of the month list, ascending; all months when a selector's
  // text is not in the list.
  [[nodiscard]] std::vector<MonthLabel> get_visible_range() const;
  // Key columns plus the requested months that are present, rows with activity above 0.01 only
  // (largest absolute change with `is_diff`, else the sum of absolute values).
  [[nodiscard]] Table filter_active_rows(const Table& df,
                                         const std::vector<MonthLabel>& requested_months,
                                         bool is_diff = false) const;
  // The same for a table that may be absent; an absent table stays absent.
  [[nodiscard]] std::optional<Table> filter_active_rows(
      const std::optional<Table>& df, const std::vector<MonthLabel>& requested_months,
      bool is_diff = false) const;
  void _refresh_contract_tab(std::string_view key);
  void _refresh_ledger_tab(std::string_view key);
  [[nodiscard]] ExpandedRows _save_expanded(const QTreeView* tree) const;
  void _restore_expanded(QTreeView* tree, const ExpandedRows& expanded) const;
  void _populate_filter_combos();
  void _connect_filter_combos();
  [[nodiscard]] Table _build_contract_tab_pivot(std::string_view key) const;
  [[nodiscard]] Table _build_ledger_tab_pivot(std::string_view key) const;
  // Every sub-tab pivot of the page, made side by side and put in place together.
  void _rebuild_all_contract_tab_pivots();
  void _rebuild_all_ledger_tab_pivots();
  void _on_contract_filter_changed(std::string_view key);
  void _on_ledger_filter_changed(std::string_view key);
  // Customer id -> tint where contracts and ledger disagree in the highlight month.
  [[nodiscard]] DiscrepancyColors _compute_discrepancy_colors(const MonthLabel& highlight_m) const;
  // How often update_views has run; start-up runs it once.
  [[nodiscard]] int update_views_runs() const noexcept { return update_views_runs_; }
  // --- end of view refresh ---
  void export_to_excel();
  void on_category_clicked(const QModelIndex& index);
  void on_ledger_ref_double_clicked(const QModelIndex& index);
  void on_ledger_context_menu(const QPoint& pos);
  void on_summary_double_clicked(const QModelIndex& index);
  void _rebuild_backlog_tree(bool ignored = false);

  // --- Editing handlers and the export ---
  // The index that carries the assignment roles when the row of `index` is an assignable ledger
  // line (any of its cells counts), else none.
  [[nodiscard]] std::optional<QModelIndex> _get_assignable_index(const QModelIndex& index) const;
  // Runs the assignment dialog for one reference of one customer and stores the decision.
  void _open_assign_dialog(const std::string& customer_id, const std::string& ref_no,
                           const std::optional<std::string>& current_contract_id = std::nullopt,
                           bool can_clear = false);
  // Recomputes the ledger side from the raw rows under the wait cursor.
  void _rebuild_ledger();
  void _rebuild_ledger_inner();
  // --- end of editing handlers ---

  // Widgets, in order of creation.
  QTabBar* main_tabs = nullptr;
  QComboBox* period_selector = nullptr;
  QComboBox* from_selector = nullptr;
  QComboBox* to_selector = nullptr;
  QLabel* lbl_status = nullptr;
  QCheckBox* check_diff = nullptr;
  QCheckBox* check_highlight = nullptr;
  QPushButton* btn_export = nullptr;
  QStackedWidget* stack = nullptr;
  QTabWidget* contracts_tabs = nullptr;
  TabMap<QTreeView*> contract_trees;
  TabMap<CheckableComboBox*> contract_item_combos;
  QTabWidget* ledger_tabs = nullptr;
  TabMap<QTreeView*> ledger_trees;
  TabMap<CheckableComboBox*> ledger_account_combos;
  QTreeView* tree_summary = nullptr;
  QTreeView* tree_backlog = nullptr;
  QRadioButton* rb_backlog_general = nullptr;
  QRadioButton* rb_backlog_recurring = nullptr;
  QCheckBox* chk_backlog_outstanding = nullptr;

  // State set by the constructor; an absent table is std::nullopt.
  std::optional<Table> p_c;
  std::optional<Table> p_l;
  std::optional<Table> p_l_diff;
  std::vector<MonthLabel> all_months;
  CategoryMap category_map;
  CategoryMap _contracts_only_category_map;
  CategoryMap _base_category_map;
  OverrideKeySet manual_override_keys;
  std::optional<Table> _raw_df_l;
  AssignmentMap ledger_assignments;

  // State that initial_load gives its first value; absent until then.
  std::optional<Table> _raw_df_c;
  std::optional<Table> _df_l_for_pivot;
  // The indexes of _raw_df_c and _df_l_for_pivot that the sub-tab pivots are made from.
  ContractIndex _contract_index;
  LedgerIndex _ledger_index;
  TabMap<Table> _contract_tab_pivots;
  TabMap<Table> _ledger_tab_pivots;
  TabMap<Table> _ledger_tab_diffs;
  // The discrepancy tint of the window-wide pivots, made again when they or the month change.
  DiscrepancyCache _discrepancy_cache;
  // Tree layouts of the sub-tab tables, made again whenever a table changes.
  TabMap<PivotLayoutCache> _contract_tab_layouts;
  TabMap<PivotLayoutCache> _ledger_tab_layouts;
  TabMap<PivotLayoutCache> _ledger_diff_layouts;
  std::optional<Table> _backlog_df_general;
  ContractKeySet _backlog_has_remaining_general;
  std::optional<Table> _backlog_df_recurring;
  ContractKeySet _backlog_has_remaining_recurring;

 private:
  int update_views_runs_ = 0;

  // Read queries of initial_load.
  static constexpr std::string_view LEDGER_SQL = ::corvanta::LEDGER_SQL;
  static constexpr std::string_view CONTRACTS_SQL = ::corvanta::CONTRACTS_SQL;
  static constexpr std::string_view BILLING_SQL = ::corvanta::BILLING_SQL;

  // Construction steps, in the order the constructor runs them.
  void create_main_tabs();
  [[nodiscard]] QHBoxLayout* build_control_row();
  void connect_month_selectors();
  // One sub-tab per key, each a tree under its filter; `prepare_tree` (may be null) sets up each
  // tree before its page is built.
  [[nodiscard]] QTabWidget* create_sub_tabs(std::span<const std::string_view> keys,
                                            TabMap<QTreeView*>& trees,
                                            TabMap<CheckableComboBox*>& combos,
                                            const QString& label_text,
                                            void (*prepare_tree)(QTreeView*));
  [[nodiscard]] QHBoxLayout* build_backlog_controls();
  void connect_report_views();

  // A filter drop-down with its label above a tree view.
  [[nodiscard]] QWidget* _build_filtered_tab_page(QTreeView* tree, CheckableComboBox* combo,
                                                  const QString& label_text);
};

}  // namespace corvanta
