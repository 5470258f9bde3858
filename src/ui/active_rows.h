#pragma once
// The active-row filter of the contract and ledger views and of the exported pivot sheets.

#include <vector>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// The key columns (names without "-") and the requested months present in `df`, in the order
// requested, keeping the rows whose activity over those months is strictly above 0.01: the
// largest absolute value with `is_diff`, else the sum of absolute values. A table without rows
// or columns comes back unchanged; one without any requested month comes back without rows.
[[nodiscard]] Table keep_active_rows(const Table& df,
                                     const std::vector<MonthLabel>& requested_months, bool is_diff);

// The columns keep_active_rows keeps, in its order: every column of a table it gives back
// unchanged or without rows.
[[nodiscard]] std::vector<std::size_t> active_columns(
    const Table& df, const std::vector<MonthLabel>& requested_months);

// The rows that keep_active_rows keeps, ascending; none for a table it gives back unchanged or
// without rows.
[[nodiscard]] std::vector<std::size_t> active_rows(const Table& df,
                                                   const std::vector<MonthLabel>& requested_months,
                                                   bool is_diff);

}  // namespace corvanta
