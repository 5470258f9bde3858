#pragma once
// The discrepancy tint: customers whose contract and ledger amounts disagree in one month.

#include <QColor>

#include "core/types.h"
#include "models/tree_builder.h"
#include "table/table.h"

namespace corvanta {

// Ledger off the contracts by more than 10 % (or ledger revenue without contract revenue), and
// by more than 5 % up to 10 %.
inline const QColor DISCREPANCY_MAJOR_BG{150, 100, 100};
inline const QColor DISCREPANCY_MINOR_BG{155, 120, 50};

// Customer id (column 0) -> tint, comparing per customer the sums of column `month` of the
// contract pivot and the ledger pivot. Customers come from the contract side only; a pivot that
// is absent or lacks the month contributes no sums.
[[nodiscard]] DiscrepancyColors discrepancy_colors(const Table* p_c, const Table* p_l,
                                                   const MonthLabel& month);

}  // namespace corvanta
