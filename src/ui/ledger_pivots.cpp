#include "ui/ledger_pivots.h"

#include <algorithm>

#include "analytics/pivots.h"
#include "core/task_pool.h"

namespace corvanta {
namespace {

// Whether the ticks select the same base accounts as the window-wide pivot.
bool ticks_window_accounts(const std::vector<std::string>& ticked) {
  std::vector<std::string> a = ticked;
  std::vector<std::string> b = ms_accounts();
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

Table window_ledger_pivot_only(const LedgerIndex& index) { return index.pivot(ms_accounts()); }

WindowLedgerPivot window_ledger_pivot(const LedgerIndex& index) {
  WindowLedgerPivot out;
  out.p_l = window_ledger_pivot_only(index);
  out.p_l_diff = calculate_mom_diff(out.p_l);
  return out;
}

LedgerTabPivot ledger_tab_pivot(const LedgerIndex& index, const std::vector<std::string>& ticked,
                                const WindowLedgerPivot& window) {
  if (ticked.empty()) return {};
  if (ticks_window_accounts(ticked)) return {window.p_l, window.p_l_diff};
  LedgerTabPivot out;
  out.pivot = index.pivot(ticked);
  out.diff = calculate_mom_diff(out.pivot);
  return out;
}

bool ledger_tab_pivot_unchanged(const LedgerIndex& index, const std::vector<std::string>& ticked) {
  // A sub-tab of the window-wide accounts shares the window's new pivot, and one of no account
  // has nothing to make.
  return !ticked.empty() && !ticks_window_accounts(ticked) && index.pivot_unchanged(ticked);
}

LedgerTabPivots ledger_tab_pivots(LedgerIndex index, const TickedAccounts& ticked,
                                  WindowLedgerPivot window, LedgerTabPivots kept) {
  std::vector<LedgerTabPivot> made(ticked.size());
  std::vector<Task> tasks;
  std::size_t i = 0;
  for (const auto& [key, accounts] : ticked) {
    LedgerTabPivot& out = made[i++];
    const Table* pivot = kept.pivots.find(key);
    const Table* diff = kept.diffs.find(key);
    if (pivot != nullptr && diff != nullptr) {
      out = {*pivot, *diff};
      continue;
    }
    // Each task takes its inputs by value: the index and the pivots share their storage.
    tasks.emplace_back(
        [index, accounts, window, &out] { out = ledger_tab_pivot(index, accounts, window); });
  }
  run_side_by_side(tasks);
  LedgerTabPivots out;
  i = 0;
  for (const auto& [key, accounts] : ticked) {
    out.pivots[key] = std::move(made[i].pivot);
    out.diffs[key] = std::move(made[i].diff);
    ++i;
  }
  return out;
}

}  // namespace corvanta
