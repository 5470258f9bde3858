#pragma once
// Sorted grouping for tables with many groups: rows are grouped by hashing and the groups are
// ordered by per-column ranks, so the sort compares small integers instead of values.

#include <cstdint>
#include <span>
#include <vector>

#include "table/ops.h"

namespace corvanta {

// Dense rank of every cell under compare_keys: cells that compare equal share a rank, and ranks
// ascend with the values (0 for the smallest).
[[nodiscard]] std::vector<std::uint32_t> key_ranks(const Cells& column);

// Whether cells that compare equal are always equal keys. Not so beside a truth value and a
// number (true and 1), for NaN, and for numbers too large to compare exactly as doubles.
[[nodiscard]] bool compare_equal_means_same_key(const Cells& cells);

// The same groups in the same order as group_rows(..., GroupOrder::Sorted[, rows]).
[[nodiscard]] Groups group_rows_ranked(const Table& table, std::span<const std::size_t> key_cols);
[[nodiscard]] Groups group_rows_ranked(const Table& table, std::span<const std::size_t> key_cols,
                                       std::span<const std::size_t> rows);

}  // namespace corvanta
