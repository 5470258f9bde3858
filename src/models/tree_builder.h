#pragma once
// The contract and ledger trees of the sub-tabs: customers, their contracts (on the ledger tree
// that gets a category map each preceded by a "Category" row), their lines, and a "Total" row.

#include <QAbstractItemModel>
#include <QColor>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// Customer id (or name) -> discrepancy tint.
using DiscrepancyColors = std::unordered_map<std::string, QColor>;

// Everything is only read during the build; the model keeps copies or immutable snapshots.
struct TreeOptions {
  bool is_ledger = false;     // "Ref " labels, assignable lines, tint and category rows
  bool is_diff_view = false;  // hide what has no change in the highlight month
  const DiscrepancyColors* reference_totals = nullptr;
  const CategoryMap* category_map = nullptr;
  const OverrideKeySet* manual_keys = nullptr;
  const AssignmentKeySet* assigned_refs = nullptr;
};

// A new parentless model over a fresh tree of `pivot_df` (a month pivot: customer id, customer
// name, contract id, contract name, detail key, then month columns), one month column per entry
// of `visible_months`. Throws TableError for a pivot with rows but fewer than five columns.
[[nodiscard]] std::unique_ptr<QAbstractItemModel> build_qt_model(
    const Table& pivot_df, const MonthLabel& selected_highlight_month,
    const std::vector<MonthLabel>& visible_months, const TreeOptions& options = {});

}  // namespace corvanta
