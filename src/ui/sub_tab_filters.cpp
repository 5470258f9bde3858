// The filter drop-downs of the Contracts and Ledger sub-tabs and the sub-tab pivots built from
// what they tick.

#include <optional>
#include <string>
#include <vector>

#include "analytics/contract_index.h"
#include "analytics/pivots.h"
#include "core/task_pool.h"
#include "core/definitions.h"
#include "ui/checkable_combo_box.h"
#include "ui/filter_codes.h"
#include "ui/guarded.h"
#include "ui/ledger_pivots.h"
#include "ui/ticked_codes.h"
#include "ui/main_window.h"
#include "ui/wait_cursor.h"

namespace corvanta {
namespace {

// The pivot of a Contracts sub-tab that shows nothing: its key columns only.
Table empty_contract_pivot() {
  Table table;
  // Columns without cells keep the table's shape, so code that looks up a key column still finds
  // it.
  for (std::string_view name : CONTRACT_INDEX_COLS) table.add_column(std::string(name), Cells{});
  return table;
}

// Picks the items ticked at the start. MS is defined by what it leaves out, so an item in none of
// the lists starts ticked there and unticked on the other tabs. A key not named here starts with
// nothing ticked.
QStringList contract_tab_defaults(std::string_view key, const QStringList& items) {
  if (key == "PS") return codes_in(items, CONTRACT_TAB_PS_ITEMS);
  if (key == "MS") return codes_in(items, CONTRACT_TAB_MS_EXCLUDED_ITEMS, /*excluding=*/true);
  if (key == "Cloud") return codes_in(items, CONTRACT_TAB_CLOUD_ITEMS);
  if (key == "Other Resell") return codes_in(items, CONTRACT_TAB_OTHER_RESELL_ITEMS);
  return {};
}

}  // namespace

// Every combo of a page offers the same list; only the starting ticks differ by key. An absent
// table gives empty lists, so the combos are emptied rather than left with old entries.
void MainWindow::_populate_filter_combos() {
  const QStringList items = _raw_df_c ? distinct_codes(*_raw_df_c, "item") : QStringList{};
  for (auto& [key, combo] : contract_item_combos) {
    combo->set_items(items, contract_tab_defaults(key, items));
  }
  const QStringList accounts =
      _df_l_for_pivot ? distinct_codes(*_df_l_for_pivot, "account", /*cut_at_dash=*/true)
                      : QStringList{};
  for (auto& [key, combo] : ledger_account_combos) {
    combo->set_items(accounts, codes_in(accounts, ledger_tab_accounts(key)));
  }
}

// Meant to run once: a second call would add a second connection to each combo, and every change
// of ticks would rebuild its sub-tab twice.
void MainWindow::_connect_filter_combos() {
  for (auto& [key, combo] : contract_item_combos) {
    // The key is copied into the slot, which runs long after the loop's own binding is gone.
    connect(combo, &CheckableComboBox::selectionChanged, this, [this, key = key] {
      guarded("_on_contract_filter_changed", [this, &key] { _on_contract_filter_changed(key); });
    });
  }
  for (auto& [key, combo] : ledger_account_combos) {
    connect(combo, &CheckableComboBox::selectionChanged, this, [this, key = key] {
      guarded("_on_ledger_filter_changed", [this, &key] { _on_ledger_filter_changed(key); });
    });
  }
}

namespace {

// The ticked items replace the window-wide exclusion of items; nothing ticked shows nothing.
Table contract_tab_pivot(const ContractIndex& index, const std::vector<std::string>& ticked_items) {
  if (ticked_items.empty()) return empty_contract_pivot();
  Table pivot = index.pivot_items(ticked_items);
  // An empty result is swapped for the table of key columns, so both ways of having nothing to
  // show look the same to the views.
  return pivot.empty() ? empty_contract_pivot() : pivot;
}

WindowLedgerPivot window_pivot_of(const std::optional<Table>& p_l,
                                  const std::optional<Table>& p_l_diff) {
  // An absent window pivot is passed on as an empty table, since the ledger functions take plain
  // tables.
  return {p_l.value_or(Table{}), p_l_diff.value_or(Table{})};
}

}  // namespace

Table MainWindow::_build_contract_tab_pivot(std::string_view key) const {
  return contract_tab_pivot(_contract_index, ticked_codes(contract_item_combos, key));
}

// The call makes pivot and difference together and only the pivot is kept here. Code that needs
// both calls ledger_tab_pivot itself, as _on_ledger_filter_changed does, instead of computing
// twice.
Table MainWindow::_build_ledger_tab_pivot(std::string_view key) const {
  return ledger_tab_pivot(_ledger_index, ticked_codes(ledger_account_combos, key),
                          window_pivot_of(p_l, p_l_diff))
      .pivot;
}

void MainWindow::_rebuild_all_contract_tab_pivots() {
  // The ticks and the rows are read here, on the GUI thread; each sub-tab's pivot is then a task
  // of its own, and the maps change only once all four are made.
  std::vector<Table> pivots(CONTRACT_TAB_KEYS.size());
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < CONTRACT_TAB_KEYS.size(); ++i) {
    // Index and ticks are captured by value, so a task touches no widget or window member. Each
    // task writes only its own slot of `pivots`, which was sized beforehand and must not grow
    // while these references are in use.
    tasks.emplace_back([index = _contract_index,
                        ticked = ticked_codes(contract_item_combos, CONTRACT_TAB_KEYS[i]),
                        &pivot = pivots[i]] { pivot = contract_tab_pivot(index, ticked); });
  }
  // The tasks must be finished when this returns, because the loop below moves their results out.
  run_side_by_side(tasks);
  for (std::size_t i = 0; i < CONTRACT_TAB_KEYS.size(); ++i) {
    _contract_tab_pivots[CONTRACT_TAB_KEYS[i]] = std::move(pivots[i]);
  }
}

void MainWindow::_rebuild_all_ledger_tab_pivots() {
  // Both maps come from one call and are replaced only after it succeeds, so a failure leaves the
  // old pivots and differences together.
  LedgerTabPivots made = ledger_tab_pivots(_ledger_index, ticked_accounts(ledger_account_combos),
                                           window_pivot_of(p_l, p_l_diff));
  _ledger_tab_pivots = std::move(made.pivots);
  _ledger_tab_diffs = std::move(made.diffs);
}

void MainWindow::_on_contract_filter_changed(std::string_view key) {
  const WaitCursor wait;
  // The new pivot is complete before the map entry is assigned, so a throwing build leaves the old
  // table in place and skips the refresh. Only this key's sub-tab is rebuilt.
  _contract_tab_pivots[key] = _build_contract_tab_pivot(key);
  _refresh_contract_tab(key);
}

void MainWindow::_on_ledger_filter_changed(std::string_view key) {
  const WaitCursor wait;
  // Pivot and difference come from the same reading of the ticks. Both are stored before the
  // refresh, so the sub-tab is not redrawn with one new table and one old.
  LedgerTabPivot made = ledger_tab_pivot(_ledger_index, ticked_codes(ledger_account_combos, key),
                                         window_pivot_of(p_l, p_l_diff));
  _ledger_tab_pivots[key] = std::move(made.pivot);
  _ledger_tab_diffs[key] = std::move(made.diff);
  _refresh_ledger_tab(key);
}

}  // namespace corvanta
