#pragma once
// Small helpers for writing tables in tests: make_table({{"col", {T("a"), I(1), N}}}).

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "table/table.h"

namespace corvanta::testing {

inline Value T(std::string_view text) { return Value::text(text); }
inline Value I(std::int64_t v) { return Value::integer(v); }
inline Value R(double v) { return Value::real(v); }
inline const Value N = Value::null();

inline Table make_table(std::initializer_list<std::pair<std::string, Cells>> columns) {
  Table t;
  for (const auto& [name, cells] : columns) t.add_column(name, cells);
  return t;
}

// The cells of one column as their text forms, nulls as "<null>", for compact expectations.
inline std::vector<std::string> texts(const Table& t, std::string_view column) {
  std::vector<std::string> out;
  for (const Value& v : t.column(column))
    out.push_back(v.is_null() ? "<null>" : text_form_string(v));
  return out;
}

inline std::vector<double> numbers(const Table& t, std::string_view column) {
  std::vector<double> out;
  for (const Value& v : t.column(column)) out.push_back(v.to_double());
  return out;
}

}  // namespace corvanta::testing
