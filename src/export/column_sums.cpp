/*
 * Reads single cells as amounts, refusing any text, and totals chosen rows of a column through
 * ColumnTotal.
 */
#include "export/column_sums.h"

#include <string>

#include "export/export_error.h"

namespace corvanta {

double amount_value(const Value& value, std::string_view column_name) {
  if (value.is_text()) {
    throw ExportError("The column '" + std::string(column_name) + "' holds the text '" +
                      std::string(value.as_text()) + "' where a number belongs.");
  }
  return value.to_double();
}

Value column_total(const Cells& column, std::span<const std::size_t> rows,
                   std::string_view column_name) {
  // With no rows, or only empty cells, the result is the integer 0.
  ColumnTotal total;
  for (std::size_t r : rows) total.add(column[r], column_name);
  return total.value();
}

}  // namespace corvanta
