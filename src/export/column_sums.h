#pragma once
// Adding up the value columns of the exported tables.

#include <cstddef>
#include <span>
#include <string_view>

#include "table/table.h"

namespace corvanta {

// A number as a floating-point amount, 0 for an empty cell; a text fails with an ExportError
// naming the column.
[[nodiscard]] double amount_value(const Value& value, std::string_view column_name);

// The sum of a column over the given rows. Integers (and truth values) add up to an integer, so
// integer columns stay integers; one real makes the sum real. Empty cells count as nothing.
[[nodiscard]] Value column_total(const Cells& column, std::span<const std::size_t> rows,
                                 std::string_view column_name);

}  // namespace corvanta
