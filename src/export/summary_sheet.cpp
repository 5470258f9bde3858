/*
 * Builds the category summary as a table in memory; nothing is written to a workbook here. Ledger
 * amounts are first totalled per contract, then per category, and the result is read out in the
 * order of ALL_CATEGORIES while a running total is kept for each month.
 */
#include "export/summary_sheet.h"

#include "analytics/categories.h"
#include "core/definitions.h"
#include "export/table_sheet.h"

namespace corvanta {
namespace {

constexpr const char* kLabelSeparator = "  \u2014  ";

std::string category_text(const Category& category) {
  return std::to_string(category.code) + kLabelSeparator + std::string(category.label);
}

}  // namespace

std::optional<Table> mrr_summary_table(const CategoryMap& category_map, const Table& ledger_diff,
                                       const std::vector<MonthLabel>& visible_months) {
  std::vector<MonthLabel> month_cols;
  for (const MonthLabel& month : visible_months) {
    // Only months the ledger has are passed on for totalling; the others still get a column,
    // filled with 0.0 by the lookup below.
    if (ledger_diff.has(month)) month_cols.push_back(month);
  }
  const Table contract_totals = contract_totals_by_pair(ledger_diff, month_cols);
  const CatAmounts cat_amounts =
      _aggregate_summary_by_category(category_map, contract_totals, month_cols);

  Cells labels;
  std::vector<Cells> months(visible_months.size());
  std::vector<double> totals(visible_months.size(), 0.0);
  for (const Category& category : ALL_CATEGORIES) {
    const auto found = cat_amounts.find(category.code);
    if (found == cat_amounts.end()) continue;
    labels.push_back(Value::text(category_text(category)));
    for (std::size_t m = 0; m < visible_months.size(); ++m) {
      const auto amount = found->second.find(visible_months[m]);
      const double value = amount == found->second.end() ? 0.0 : amount->second;
      months[m].push_back(Value::real(value));
      // Adds up just the rows shown, e.g. 100.0 and -40.0 give 60.0 in the last row.
      totals[m] += value;
    }
  }
  // Must come before the total's label is added, or the table would never count as empty.
  if (labels.empty()) return std::nullopt;

  labels.push_back(Value::text("Net MRR Change"));
  Table out;
  out.add_column("Category", std::move(labels));
  for (std::size_t m = 0; m < visible_months.size(); ++m) {
    months[m].push_back(Value::real(totals[m]));
    out.add_column(visible_months[m], std::move(months[m]));
  }
  return out;
}

}  // namespace corvanta
