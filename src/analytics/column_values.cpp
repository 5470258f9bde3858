/*
 * Converts between table columns and plain lists, keeping the input order so that entry r still
 * belongs to row or name r, and stops with an error at the first item it cannot convert instead of
 * skipping it.
 */
#include "analytics/column_values.h"

namespace corvanta {

std::vector<std::size_t> column_indexes(const Table& table, std::span<const std::string> names) {
  std::vector<std::size_t> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(table.index(name));
  return out;
}

std::vector<double> numeric_values(const Cells& cells, std::string_view column) {
  std::vector<double> out;
  out.reserve(cells.size());
  for (const Value& v : cells) {
    if (!v.is_number()) {
      throw TableError("non-numeric value in column '" + std::string(column) + "'");
    }
    out.push_back(v.to_double());
  }
  return out;
}

Cells real_cells(const std::vector<double>& values) {
  Cells out;
  out.reserve(values.size());
  for (double v : values) out.push_back(Value::real(v));
  return out;
}

}  // namespace corvanta
