#pragma once
// The flat "MRR_Summary" sheet: the ledger's month-over-month changes totalled per category.

#include <optional>
#include <string>
#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "export/workbook.h"
#include "table/table.h"

namespace corvanta {

// Columns "Category" and the visible months. One row per category that has an amount in a
// visible month, in category-table order, labelled "<code>  —  <label>", 0.0 in the months where
// it has none; then "Net MRR Change", the sum of the rows above. Nothing when no category has an
// amount. A visible month that is not a column of `ledger_diff` holds 0.0 throughout.
[[nodiscard]] std::optional<Table> mrr_summary_table(const CategoryMap& category_map,
                                                     const Table& ledger_diff,
                                                     const std::vector<MonthLabel>& visible_months);

}  // namespace corvanta
