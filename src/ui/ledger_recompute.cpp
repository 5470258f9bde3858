// The ledger side recomputed after an assignment changed: from the raw rows, with the whole
// current assignment map, up to new view models.

#include "analytics/categories.h"
#include "analytics/healing.h"
#include "analytics/pivots.h"
#include "store/decisions.h"
#include "ui/ledger_pivots.h"
#include "ui/main_window.h"
#include "ui/ticked_codes.h"
#include "ui/wait_cursor.h"

namespace corvanta {

void MainWindow::_rebuild_ledger() {
  const WaitCursor wait;
  _rebuild_ledger_inner();
}

namespace {

// Whether the table holds the very columns of `changes` (a sub-tab that shares them).
bool shares_columns(const Table& table, const Table& changes) {
  return table.cols() > 0 && changes.cols() > 0 && table.cols() == changes.cols() &&
         &table.column(table.cols() - 1) == &changes.column(changes.cols() - 1);
}

}  // namespace

void MainWindow::_rebuild_ledger_inner() {
  // Everything is made first, from values; the window's tables change only once all of it
  // exists, so a failure part-way leaves them as they were.
  // A fresh copy each time, so an assignment that was cleared leaves no trace.
  Table df_l_for_pivot = apply_ledger_assignments(_raw_df_l.value_or(Table{}), ledger_assignments);
  LedgerIndex index = _ledger_index.with_rows(df_l_for_pivot);
  WindowLedgerPivot window_pivot{window_ledger_pivot_only(index), Table{}};

  // The window-wide changes are the largest table of a large book after the pivot: the old ones
  // are let go before the new ones are made (the sub-tabs that share them with it too), and made
  // again from the old pivot should anything below fail.
  const std::vector<std::string_view> sharing = [this] {
    std::vector<std::string_view> keys;
    if (!p_l_diff) return keys;
    for (const auto& [key, diff] : _ledger_tab_diffs) {
      if (shares_columns(diff, *p_l_diff)) keys.push_back(key);
    }
    return keys;
  }();
  const bool had_changes = p_l_diff.has_value();
  p_l_diff.reset();
  for (std::string_view key : sharing) _ledger_tab_diffs[key] = Table{};
  const auto restore_old_changes = [this, &sharing, had_changes] {
    if (!had_changes || !p_l) return;
    p_l_diff = calculate_mom_diff(*p_l);
    for (std::string_view key : sharing) _ledger_tab_diffs[key] = *p_l_diff;
  };

  LedgerTabPivots tabs;
  CategoryMap base;
  CategoryMap effective;
  try {
    window_pivot.p_l_diff = calculate_mom_diff(window_pivot.p_l);
    tabs = ledger_tab_pivots(index, ticked_accounts(ledger_account_combos), window_pivot);
    // Only the pairs whose postings moved get their ledger fallback again, when the index knows
    // them.
    if (const std::optional<ContractKeySet>& moved = index.changed_pairs(); moved) {
      base = _base_category_map;
      refill_category_pairs(base, _contracts_only_category_map, &window_pivot.p_l_diff,
                            all_months, *moved);
    } else {
      base = _contracts_only_category_map;
      augment_category_map_from_ledger(base, &window_pivot.p_l_diff, all_months);
    }
    effective = base;
    for (const auto& [pair, months] : load_category_overrides()) {
      effective.ensure(pair);
      for (const auto& [month, code] : *months) effective.set(pair, month, code);
    }
  } catch (...) {
    restore_old_changes();
    throw;
  }

  _df_l_for_pivot = std::move(df_l_for_pivot);
  _ledger_index = std::move(index);
  p_l = std::move(window_pivot.p_l);
  p_l_diff = std::move(window_pivot.p_l_diff);
  _ledger_tab_pivots = std::move(tabs.pivots);
  _ledger_tab_diffs = std::move(tabs.diffs);
  _base_category_map = std::move(base);
  category_map = std::move(effective);
  update_views();
}

}  // namespace corvanta
