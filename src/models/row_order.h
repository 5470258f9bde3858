#pragma once
// Row order and contract grouping for the tree builders.

#include <cstddef>
#include <span>
#include <vector>

#include "table/ops.h"
#include "table/table.h"

namespace corvanta::detail {

// The same order as stable_sort_order (compare_keys per column, first column most significant,
// equal rows in table order), found by ranking each column's distinct values first, so the sort
// itself compares integers rather than texts.
[[nodiscard]] std::vector<std::size_t> ranked_sort_order(const Table& table,
                                                         std::span<const std::size_t> key_cols);

// The rows of a month pivot (customer id, customer name, contract id, contract name first) in
// tree order, stably sorted by customer name and contract name; their contracts: groups of equal
// first four keys, numbered by first appearance in that order; and the contracts' customers:
// groups of equal first two keys over the contracts' first rows, in contract order.
struct ContractLayout {
  std::vector<std::size_t> order;
  Groups contracts;
  Groups customers;
};

// The plain way: sort every row, then group the rows by hashing their keys.
[[nodiscard]] ContractLayout contract_layout_by_sorting(const Table& pivot);

// The same result. When the rows ascend strictly by the four keys from one run of equal keys to
// the next and every key is a text, as a month pivot's rows do, each contract is one run of rows:
// only the runs are sorted, and nothing is hashed. Other tables take the plain way.
[[nodiscard]] ContractLayout contract_layout(const Table& pivot);

}  // namespace corvanta::detail
