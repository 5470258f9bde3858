/*
 * Prepares the category summary as a flat tree: one row per category with amounts, then a total
 * row. Ledger changes are first summed per customer and contract, then aggregated by category, and
 * finally spread over the visible months. Without data the tree keeps its headings but has no
 * rows, not even the total.
 */
#include "models/summary_builder.h"

#include <QStringList>
#include <utility>

#include "analytics/categories.h"
#include "core/definitions.h"
#include "models/mrr_model.h"
#include "models/node.h"

namespace corvanta {
namespace {

QString row_text(CategoryCode code, std::string_view label) {
  return QString::number(code) + QStringLiteral("  \u2014  ") +
         QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

}  // namespace

PreparedTree prepare_category_summary(const CategoryMap& category_map, const Table* p_l_diff,
                                      const std::vector<MonthLabel>& visible_months) {
  QStringList headers{QStringLiteral("Category")};
  for (const MonthLabel& month : visible_months) headers.push_back(QString::fromStdString(month));
  std::unique_ptr<Node> root = make_root();
  // Moves root and headers out, so it may run only once; each call is therefore a return. It
  // captures by reference, so rows added before the call are included.
  const auto model = [&] {
    return PreparedTree(std::move(root), std::move(headers), visible_months);
  };
  if (p_l_diff == nullptr || p_l_diff->empty() || visible_months.empty()) return model();

  // Only months the table has are aggregated, while the row vectors below keep one slot per
  // visible month. With three visible months and the middle one absent from the table, a row reads
  // like {5, 0, 7}, and its figures stay under the right headings.
  std::vector<MonthLabel> month_cols;
  for (const MonthLabel& month : visible_months) {
    if (p_l_diff->has(month)) month_cols.push_back(month);
  }
  // All references of one customer's contract count together.
  const Table contract_totals = contract_totals_by_pair(*p_l_diff, month_cols);
  const CatAmounts cat_amounts =
      _aggregate_summary_by_category(category_map, contract_totals, month_cols);
  if (cat_amounts.empty()) return model();

  std::vector<double> totals_by_month(visible_months.size(), 0.0);
  // Walking the fixed table sets the row order. An amount under a code not listed there would get
  // no row and stay out of the total as well, so the total matches the rows shown.
  for (const Category& category : ALL_CATEGORIES) {
    auto found = cat_amounts.find(category.code);
    if (found == cat_amounts.end()) continue;
    std::vector<double> amounts(visible_months.size(), 0.0);
    for (std::size_t m = 0; m < visible_months.size(); ++m) {
      auto it = found->second.find(visible_months[m]);
      if (it == found->second.end()) continue;
      amounts[m] = it->second;
      totals_by_month[m] += it->second;
    }
    add_child(*root, NodeKind::SummaryRow,
              SummaryRowInfo{category.code, row_text(category.code, category.label),
                             MonthValues(std::move(amounts))});
  }
  add_child(*root, NodeKind::SummaryTotal,
            SummaryTotalInfo{MonthValues(std::move(totals_by_month))});
  return model();
}

std::unique_ptr<QAbstractItemModel> build_category_summary_model(
    const CategoryMap& category_map, const Table* p_l_diff,
    const std::vector<MonthLabel>& visible_months) {
  return make_tree_model(prepare_category_summary(category_map, p_l_diff, visible_months));
}

}  // namespace corvanta
