// The ledger side recomputed after an assignment changed: from the raw rows, with the whole
// current assignment map, up to new view models.

#include <functional>
#include <vector>

#include "analytics/categories.h"
#include "analytics/healing.h"
#include "analytics/pivots.h"
#include "core/concurrent.h"
#include "store/decisions.h"
#include "ui/main_window.h"
#include "ui/sub_tab_jobs.h"
#include "ui/wait_cursor.h"

namespace corvanta {

void MainWindow::_rebuild_ledger() {
  const WaitCursor wait;
  _rebuild_ledger_inner();
}

void MainWindow::_rebuild_ledger_inner() {
  // A fresh copy each time, so an assignment that was cleared leaves no trace.
  _df_l_for_pivot = apply_ledger_assignments(_raw_df_l.value_or(Table{}), ledger_assignments);
  // The window-wide pivot with its category map and the sub-tab pivots are independent.
  CategoryMap recomputed = _contracts_only_category_map;
  SubTabJobs tab_jobs = _ledger_tab_pivot_jobs();
  std::vector<std::function<void()>> tasks{[this, &recomputed] {
    p_l = build_ledger_pivot(*_df_l_for_pivot);
    p_l_diff = calculate_mom_diff(*p_l);
    augment_category_map_from_ledger(recomputed, &*p_l_diff, all_months);
  }};
  tasks.insert(tasks.end(), tab_jobs.tasks.begin(), tab_jobs.tasks.end());
  run_concurrently(tasks);
  _store_ledger_tab_pivots(tab_jobs);

  category_map = recomputed;
  _base_category_map = std::move(recomputed);

  for (const auto& [pair, months] : load_category_overrides()) {
    category_map.ensure(pair);
    for (const auto& [month, code] : *months) category_map.set(pair, month, code);
  }
  update_views();
}

}  // namespace corvanta
