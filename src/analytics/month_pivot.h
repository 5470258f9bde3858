#pragma once
// The pivot behind every month pivot: keys down, months across, amounts summed.

#include <span>

#include "table/ops.h"
#include "table/table.h"

namespace corvanta {

// One row per distinct combination of the key columns, ascending by them; then one real column
// per distinct month (named by its text, ascending), each cell the sum of `amounts` over the rows
// of that key and month, 0 where there are none. Rows whose month is null are left out, and with
// them keys that have no other row. Sums are compensated and taken in row order.
[[nodiscard]] Table month_pivot(const Table& rows, std::span<const std::size_t> key_cols,
                                const Cells& months, std::span<const double> amounts);
// The same from the rows already grouped by the key columns in ascending key order (rows outside
// every group are left out); every grouped row must have a month.
[[nodiscard]] Table month_pivot(const Table& rows, const Groups& groups,
                                std::span<const std::size_t> key_cols, const Cells& months,
                                std::span<const double> amounts);

}  // namespace corvanta
