#pragma once
// Column helpers the analytics share: looking columns up by name and reading them as numbers.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace corvanta {

// Indexes of columns that must exist (TableError names the first one missing).
[[nodiscard]] std::vector<std::size_t> column_indexes(const Table& table,
                                                      std::span<const std::string> names);

// The cells as doubles; a cell that is not a number fails with TableError naming the column.
[[nodiscard]] std::vector<double> numeric_values(const Cells& cells, std::string_view column);

// Doubles as a column of real cells.
[[nodiscard]] Cells real_cells(const std::vector<double>& values);

}  // namespace corvanta
