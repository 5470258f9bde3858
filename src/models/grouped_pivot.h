#pragma once
// The rows of a month pivot grouped into customers and contracts, with every sum the contract and
// ledger trees show: the part of a tree build that needs no Qt.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/types.h"
#include "models/row_order.h"
#include "table/ops.h"
#include "table/table.h"

namespace corvanta::detail {

// Figures row-major, one entry per visible month; the rows of one tree share a block.
using FigureBlock = std::shared_ptr<const std::vector<double>>;

// The items of every group in item order, all in one list.
struct RowLists {
  RowLists() = default;
  // `group_of_item` numbers each item's group, all below `group_count`.
  RowLists(const std::vector<std::uint32_t>& group_of_item, std::size_t group_count);
  [[nodiscard]] std::span<const std::size_t> of(std::size_t group) const {
    return {items.data() + start[group], start[group + 1] - start[group]};
  }
  std::vector<std::size_t> start;
  std::vector<std::size_t> items;
};

// The pivot's rows sorted by customer and contract name and grouped into customers and
// contracts, with every figure the nodes show. Figures are kept row-major, one entry per visible
// month, in blocks that the nodes share.
struct GroupedPivot {
  std::size_t month_count = 0;
  std::vector<std::size_t> order;
  Groups customers;                // (customer id, customer name), by first appearance in `order`
  Groups contracts;                // (customer id and name, contract id and name), the same
  RowLists rows_of_contract;       // pivot rows, in sorted order
  RowLists contracts_of_customer;  // contract groups, in group order
  std::vector<std::uint32_t> customer_of_contract;

  std::vector<std::optional<std::size_t>> month_cols;  // pivot column of each visible month
  FigureBlock contract_totals;                         // [contract][month]
  FigureBlock customer_totals;                         // [customer][month]
  FigureBlock grand_totals;                            // [month]
  std::vector<double> highlight;                       // per pivot row; 0 without the month
  std::vector<double> contract_highlight;              // per contract
  std::vector<double> customer_highlight;              // per customer
};

// The rows a tree shows: all of the pivot's, or the listed ones (ascending).
class RowSet {
 public:
  RowSet(std::size_t count, std::span<const std::size_t> listed, bool all)
      : count_(count), listed_(listed), all_(all) {}
  [[nodiscard]] std::size_t size() const noexcept { return all_ ? count_ : listed_.size(); }
  template <typename Visit>
  void for_each(Visit&& visit) const {
    if (all_) {
      for (std::size_t r = 0; r < count_; ++r) visit(r);
    } else {
      for (std::size_t r : listed_) visit(r);
    }
  }

 private:
  std::size_t count_;
  std::span<const std::size_t> listed_;
  bool all_;
};

// `pivot` grouped by `layout` (its layout, or restrict_layout's for the rows of `rows`), with
// the sums over `rows` alone of the visible months and of the highlight column (none: sums of
// 0). A month the pivot lacks sums to 0. Every sum adds its rows in row order.
[[nodiscard]] GroupedPivot group_pivot(const Table& pivot, ContractLayout layout,
                                       const RowSet& rows, std::optional<std::size_t> highlight_col,
                                       const std::vector<MonthLabel>& visible_months);

// The layout of the listed rows alone (ascending, each below `row_count`), from the layout of
// all rows; rows not listed belong to no group (UINT32_MAX).
[[nodiscard]] ContractLayout restrict_layout(const ContractLayout& all, std::size_t row_count,
                                             std::span<const std::size_t> rows);

}  // namespace corvanta::detail
