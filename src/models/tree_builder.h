#pragma once
// The contract and ledger trees of the sub-tabs: customers, their contracts (on the ledger tree
// that gets a category map each preceded by a "Category" row), their lines, and a "Total" row.

#include <QAbstractItemModel>
#include <QColor>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "models/prepared_tree.h"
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

// How the rows of a month pivot fall into tree order, contracts and customers: the part of a
// build that depends on the pivot alone.
struct PivotLayout;

// The layout of the pivot last asked about, made again only when another pivot comes: it keeps
// a share of the pivot's key columns, so a pivot that was replaced, or changed (which copies a
// shared column first), is never taken for the one it knows.
class PivotLayoutCache {
 public:
  [[nodiscard]] std::shared_ptr<const PivotLayout> layout_of(const Table& pivot_df);

 private:
  Table keys_;
  std::shared_ptr<const PivotLayout> layout_;
};

// What build_qt_model builds, before the model is made (make_tree_model makes it on the GUI
// thread).
[[nodiscard]] PreparedTree prepare_tree(const Table& pivot_df,
                                        const MonthLabel& selected_highlight_month,
                                        const std::vector<MonthLabel>& visible_months,
                                        const TreeOptions& options = {});

// What prepare_tree gives for the table of the key columns and the visible months of `pivot_df`,
// reduced to the rows listed in `rows` (ascending), without making that table. `layout` is the
// layout of `pivot_df` (it may be null when no row is listed, else std::invalid_argument). The
// tree shares the pivot's columns.
[[nodiscard]] PreparedTree prepare_tree_of_rows(const Table& pivot_df, const PivotLayout* layout,
                                                std::span<const std::size_t> rows,
                                                const MonthLabel& selected_highlight_month,
                                                const std::vector<MonthLabel>& visible_months,
                                                const TreeOptions& options = {});

}  // namespace corvanta
