// Per-category monthly totals of the contracts' ledger changes.

#include <cmath>
#include <string>

#include "analytics/categories.h"
#include "table/ops.h"

namespace corvanta {
namespace {

constexpr double kAmountTolerance = 0.01;

std::vector<std::size_t> month_indexes(const Table& table,
                                       const std::vector<MonthLabel>& month_cols) {
  std::vector<std::size_t> out;
  out.reserve(month_cols.size());
  for (const MonthLabel& month : month_cols) out.push_back(table.index(month));
  return out;
}

double amount_of(const Value& v, const MonthLabel& month) {
  if (!v.is_number()) throw TableError("non-numeric contract total in month '" + month + "'");
  return v.to_double();
}

}  // namespace

Table contract_totals_by_pair(const Table& diff, const std::vector<MonthLabel>& month_cols) {
  if (diff.cols() < 3) return {};
  const std::vector<std::size_t> months = month_indexes(diff, month_cols);
  const std::size_t keys[] = {0, 2};
  const Groups groups = group_rows(diff, keys, GroupOrder::Sorted);

  Table out;
  for (std::size_t c : keys) {
    Cells cells;
    cells.reserve(groups.count());
    for (std::size_t first : groups.first_row) cells.push_back(diff.at(first, c));
    out.add_column(diff.name(c), std::move(cells));
  }
  std::vector<double> values(diff.rows());
  for (std::size_t m = 0; m < months.size(); ++m) {
    const Cells& column = diff.column(months[m]);
    for (std::size_t r = 0; r < column.size(); ++r) values[r] = amount_of(column[r], month_cols[m]);
    const std::vector<double> sums = group_sums(groups, values);
    Cells cells;
    cells.reserve(sums.size());
    for (double s : sums) cells.push_back(Value::real(s));
    out.add_column(month_cols[m], std::move(cells));
  }
  return out;
}

CatAmounts _aggregate_summary_by_category(const CategoryMap& category_map,
                                          const Table& contract_totals,
                                          const std::vector<MonthLabel>& month_cols) {
  CatAmounts out;
  if (contract_totals.empty()) return out;
  if (contract_totals.cols() < 2)
    throw TableError("contract totals need a customer and contract id");
  const std::vector<std::size_t> months = month_indexes(contract_totals, month_cols);
  const Cells& customers = contract_totals.column(0);
  const Cells& contracts = contract_totals.column(1);

  // Sum per (code, month) with compensation, so totals do not depend on the row order.
  std::map<CategoryCode, std::map<MonthLabel, CompensatedSum>> sums;
  for (std::size_t r = 0; r < contract_totals.rows(); ++r) {
    const MonthCodes* codes =
        category_map.find({text_form_string(customers[r]), text_form_string(contracts[r])});
    if (codes == nullptr) continue;
    for (std::size_t m = 0; m < months.size(); ++m) {
      auto it = codes->find(month_cols[m]);
      if (it == codes->end() || it->second == 0) continue;
      const double value = amount_of(contract_totals.at(r, months[m]), month_cols[m]);
      if (std::fabs(value) < kAmountTolerance) continue;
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
