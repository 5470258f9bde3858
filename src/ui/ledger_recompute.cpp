// The ledger side recomputed after an assignment changed: from the raw rows, with the whole
// current assignment map, up to new view models.

#include "analytics/categories.h"
#include "analytics/healing.h"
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

void MainWindow::_rebuild_ledger_inner() {
  // Everything is made first, from values; the window's tables change only once all of it
  // exists, so a failure part-way leaves them as they were.
  // A fresh copy each time, so an assignment that was cleared leaves no trace.
  Table df_l_for_pivot = apply_ledger_assignments(_raw_df_l.value_or(Table{}), ledger_assignments);
  LedgerIndex index = _ledger_index.with_rows(df_l_for_pivot);
  WindowLedgerPivot window_pivot = window_ledger_pivot(index);
  LedgerTabPivots tabs =
      ledger_tab_pivots(index, ticked_accounts(ledger_account_combos), window_pivot);
  // Only the pairs whose postings moved get their ledger fallback again, when the index knows them.
  CategoryMap base;
  if (const std::optional<ContractKeySet>& moved = index.changed_pairs(); moved) {
    base = _base_category_map;
    refill_category_pairs(base, _contracts_only_category_map, &window_pivot.p_l_diff, all_months,
                          *moved);
  } else {
    base = _contracts_only_category_map;
    augment_category_map_from_ledger(base, &window_pivot.p_l_diff, all_months);
  }
  CategoryMap effective = base;
  for (const auto& [pair, months] : load_category_overrides()) {
    effective.ensure(pair);
    for (const auto& [month, code] : *months) effective.set(pair, month, code);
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
