// The ledger side recomputed after an assignment changed: from the raw rows, with the whole
// current assignment map, up to new view models.

#include "analytics/categories.h"
#include "analytics/healing.h"
#include "analytics/pivots.h"
#include "store/decisions.h"
#include "ui/main_window.h"
#include "ui/wait_cursor.h"

namespace corvanta {

void MainWindow::_rebuild_ledger() {
  const WaitCursor wait;
  _rebuild_ledger_inner();
}

void MainWindow::_rebuild_ledger_inner() {
  // A fresh copy each time, so an assignment that was cleared leaves no trace.
  _df_l_for_pivot = apply_ledger_assignments(_raw_df_l.value_or(Table{}), ledger_assignments);
  // The window-wide pivot with its category map is independent of the sub-tab pivots.
  CategoryMap recomputed = _contracts_only_category_map;
  _rebuild_all_ledger_tab_pivots({[this, &recomputed] {
    p_l = build_ledger_pivot(*_df_l_for_pivot);
    p_l_diff = calculate_mom_diff(*p_l);
    augment_category_map_from_ledger(recomputed, &*p_l_diff, all_months);
  }});

  category_map = recomputed;
  _base_category_map = std::move(recomputed);

  for (const auto& [pair, months] : load_category_overrides()) {
    category_map.ensure(pair);
    for (const auto& [month, code] : *months) category_map.set(pair, month, code);
  }
  update_views();
}

}  // namespace corvanta
