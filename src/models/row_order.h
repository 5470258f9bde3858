#pragma once
// Stable row order by key columns, for the tree builders.

#include <cstddef>
#include <span>
#include <vector>

#include "table/table.h"

namespace corvanta::detail {

// The same order as stable_sort_order (compare_keys per column, first column most significant,
// equal rows in table order), found by ranking each column's distinct values first, so the sort
// itself compares integers rather than texts.
[[nodiscard]] std::vector<std::size_t> ranked_sort_order(const Table& table,
                                                         std::span<const std::size_t> key_cols);

}  // namespace corvanta::detail
