#pragma once
// The MRR summary list: one row per category with a counted ledger change in the visible months,
// in category-table order, closed by "Net MRR Change".

#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "models/prepared_tree.h"
#include "table/table.h"

namespace corvanta {

// `p_l_diff` (month-over-month ledger changes; columns 0 and 2 are the customer and contract id)
// may be null. A new parentless model; the inputs are only read.
[[nodiscard]] std::unique_ptr<QAbstractItemModel> build_category_summary_model(
    const CategoryMap& category_map, const Table* p_l_diff,
    const std::vector<MonthLabel>& visible_months);
// The same in two steps: prepared on any thread, made into its model on the GUI thread.
[[nodiscard]] PreparedTree prepare_category_summary(const CategoryMap& category_map,
                                                    const Table* p_l_diff,
                                                    const std::vector<MonthLabel>& visible_months);

}  // namespace corvanta
