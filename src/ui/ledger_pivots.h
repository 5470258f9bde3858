#pragma once
// The ledger pivots of the window made from the index of its ledger rows: the window-wide pivot
// over the MS accounts with its month-over-month changes, and each Ledger sub-tab's pivot of the
// accounts ticked in its drop-down with its changes. Made from values, on any thread; a sub-tab
// that ticks the window-wide accounts shares that pivot rather than holding a copy.

#include <string>
#include <vector>

#include "analytics/ledger_index.h"
#include "table/table.h"
#include "ui/tab_map.h"

namespace corvanta {

// The accounts ticked in each Ledger sub-tab's drop-down.
using TickedAccounts = TabMap<std::vector<std::string>>;

struct WindowLedgerPivot {
  Table p_l;
  Table p_l_diff;
};
[[nodiscard]] WindowLedgerPivot window_ledger_pivot(const LedgerIndex& index);
// The window-wide pivot alone.
[[nodiscard]] Table window_ledger_pivot_only(const LedgerIndex& index);

struct LedgerTabPivots {
  TabMap<Table> pivots;
  TabMap<Table> diffs;
};

// One sub-tab's pivot and changes; with nothing ticked, two tables without columns.
struct LedgerTabPivot {
  Table pivot;
  Table diff;
};
[[nodiscard]] LedgerTabPivot ledger_tab_pivot(const LedgerIndex& index,
                                              const std::vector<std::string>& ticked,
                                              const WindowLedgerPivot& window);

// Whether a sub-tab that ticks `ticked` would get, from an index patched with with_rows, the
// pivot and changes it had from the index before: then it keeps them.
[[nodiscard]] bool ledger_tab_pivot_unchanged(const LedgerIndex& index,
                                              const std::vector<std::string>& ticked);

// Every sub-tab of `ticked`, side by side; a sub-tab in `kept` keeps its pivot and changes there.
[[nodiscard]] LedgerTabPivots ledger_tab_pivots(LedgerIndex index, const TickedAccounts& ticked,
                                                WindowLedgerPivot window,
                                                LedgerTabPivots kept = {});

}  // namespace corvanta
