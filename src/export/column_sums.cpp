#include "export/column_sums.h"

#include <cstdint>
#include <string>

#include "export/export_error.h"
#include "table/ops.h"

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
  CompensatedSum real_sum;
  std::int64_t integer_sum = 0;
  bool integers_only = true;
  for (std::size_t r : rows) {
    const Value& value = column[r];
    if (value.is_null()) continue;
    const double amount = amount_value(value, column_name);
    real_sum.add(amount);
    if (!integers_only) continue;
    if (value.is_real()) {
      integers_only = false;
    } else {
      const std::int64_t part = value.is_bool() ? (value.as_bool() ? 1 : 0) : value.as_integer();
      if (__builtin_add_overflow(integer_sum, part, &integer_sum)) integers_only = false;
    }
  }
  return integers_only ? Value::integer(integer_sum) : Value::real(real_sum.value());
}

}  // namespace corvanta
