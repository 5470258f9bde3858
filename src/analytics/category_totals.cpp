// Per-category monthly totals of the contracts' ledger changes.

#include <string>

#include "analytics/categories.h"
#include "analytics/column_values.h"
#include "core/amounts.h"
#include "core/task_pool.h"
#include "table/ops.h"
#include "table/ranked_groups.h"

namespace corvanta {
// Columns are taken by position for the keys and by name for the months. A missing month column or
// a non-numeric cell in one fails with TableError.
Table contract_totals_by_pair(const Table& diff, const std::vector<MonthLabel>& month_cols) {
  if (diff.cols() < 3) return {};
  const std::vector<std::size_t> months = column_indexes(diff, month_cols);
  const std::size_t keys[] = {0, 2};
  const Groups groups = group_rows_ranked(diff, keys);

  Table out = diff.select_columns(keys).take_rows(groups.first_row);
  // Each month's sums are its own: a large pivot's months are summed side by side.
  std::vector<Cells> sums(months.size());
  std::vector<Task> tasks;
  for (std::size_t m = 0; m < months.size(); ++m) {
    // The month number is captured by value because the task runs after the loop has moved on.
    // Each task writes only its own slot of the presized vector, so the tasks need no lock.
    tasks.emplace_back([&, m] {
      sums[m] =
          real_cells(group_sums(groups, numeric_values(diff.column(months[m]), month_cols[m])));
    });
  }
  run_side_by_side_if_large(diff.rows(), tasks);
  // Columns are added after all tasks are done, so their order follows month_cols and not the
  // order in which tasks finish.
  for (std::size_t m = 0; m < months.size(); ++m) out.add_column(month_cols[m], std::move(sums[m]));
  return out;
}

CatAmounts _aggregate_summary_by_category(const CategoryMap& category_map,
                                          const Table& contract_totals,
                                          const std::vector<MonthLabel>& month_cols) {
  CatAmounts out;
  if (contract_totals.empty()) return out;
  if (contract_totals.cols() < 2)
    throw TableError("contract totals need a customer and contract id");
  // Indexed as [month][row], with months in the order of month_cols.
  std::vector<std::vector<double>> values;
  values.reserve(month_cols.size());
  for (std::size_t c : column_indexes(contract_totals, month_cols)) {
    values.push_back(numeric_values(contract_totals.column(c), contract_totals.name(c)));
  }
  const Cells& customers = contract_totals.column(0);
  const Cells& contracts = contract_totals.column(1);

  // Sum per (code, month) with compensation, so totals do not depend on the row order.
  std::map<CategoryCode, std::map<MonthLabel, CompensatedSum>> sums;
  for (std::size_t r = 0; r < contract_totals.rows(); ++r) {
    const MonthCodes* codes =
        category_map.find({text_form_string(customers[r]), text_form_string(contracts[r])});
    // A pair without an entry in the map adds to no total.
    if (codes == nullptr) continue;
    for (std::size_t m = 0; m < month_cols.size(); ++m) {
      auto it = codes->find(month_cols[m]);
      if (it == codes->end() || it->second == 0) continue;
      const double value = values[m][r];
      if (is_negligible(value)) continue;
      // Two pairs that both carry code 2 in a month, with amounts 100 and 50, bring that month's
      // sum for code 2 to 150. An entry is created only here, so a code whose amounts were all
      // skipped is absent from the result.
      sums[it->second][month_cols[m]].add(value);
    }
  }
  for (const auto& [code, by_month] : sums) {
    auto& target = out[code];
    for (const auto& [month, sum] : by_month) target.emplace(month, sum.value());
  }
  return out;
}

}  // namespace corvanta
