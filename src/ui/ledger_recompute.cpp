// The ledger side recomputed after an assignment changed: from the raw rows, with the whole
// current assignment map, up to new view models.

#include <algorithm>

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

  // A sub-tab none of whose accounts' postings moved keeps its pivot and changes as they are.
  const TickedAccounts ticked = ticked_accounts(ledger_account_combos);
  LedgerTabPivots kept;
  for (const auto& [key, accounts] : ticked) {
    const Table* pivot = _ledger_tab_pivots.find(key);
    const Table* diff = _ledger_tab_diffs.find(key);
    if (pivot != nullptr && diff != nullptr && ledger_tab_pivot_unchanged(index, accounts)) {
      kept.pivots[key] = *pivot;
      kept.diffs[key] = *diff;
    }
  }

  // The other changes are the largest tables of a large book after the pivots, and no view
  // shows them unless asked to: they are let go before the new ones are made, and made again
  // from the old pivots should anything below fail. A sub-tab that shared the window-wide
  // changes shares them again.
  const std::vector<std::string_view> sharing = [this] {
    std::vector<std::string_view> keys;
    if (!p_l_diff) return keys;
    for (const auto& [key, diff] : _ledger_tab_diffs) {
      if (shares_columns(diff, *p_l_diff)) keys.push_back(key);
    }
    return keys;
  }();
  const bool had_changes = p_l_diff.has_value();
  std::vector<std::string_view> released;
  p_l_diff.reset();
  for (auto& [key, diff] : _ledger_tab_diffs) {
    if (kept.diffs.contains(key)) continue;
    diff = Table{};
    released.push_back(key);
  }
  const auto restore_old_changes = [this, &sharing, &released, had_changes] {
    if (had_changes && p_l) p_l_diff = calculate_mom_diff(*p_l);
    for (std::string_view key : released) {
      const bool shared = std::find(sharing.begin(), sharing.end(), key) != sharing.end();
      if (shared && p_l_diff) {
        _ledger_tab_diffs[key] = *p_l_diff;
      } else if (const Table* pivot = _ledger_tab_pivots.find(key); pivot != nullptr) {
        _ledger_tab_diffs[key] = calculate_mom_diff(*pivot);
      }
    }
  };

  LedgerTabPivots tabs;
  CategoryMap base;
  CategoryMap effective;
  try {
    window_pivot.p_l_diff = calculate_mom_diff(window_pivot.p_l);
    tabs = ledger_tab_pivots(index, ticked, window_pivot, std::move(kept));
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
