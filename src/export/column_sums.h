#pragma once
// Adding up the value columns of the exported tables.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "table/ops.h"
#include "table/table.h"

namespace corvanta {

// A number as a floating-point amount, 0 for an empty cell; a text fails with an ExportError
// naming the column.
[[nodiscard]] double amount_value(const Value& value, std::string_view column_name);

// The running total of one column: integers (and truth values) add up to an integer, so integer
// columns stay integers; one real, or an integer sum that overflows, makes the total real. Empty
// cells count as nothing; a text fails as amount_value does.
class ColumnTotal {
 public:
  void add(const Value& value, std::string_view column_name) {
    if (value.is_null()) return;
    real_sum_.add(amount_value(value, column_name));
    if (!integers_only_) return;
    if (value.is_real()) {
      integers_only_ = false;
    } else {
      const std::int64_t part = value.is_bool() ? (value.as_bool() ? 1 : 0) : value.as_integer();
      if (__builtin_add_overflow(integer_sum_, part, &integer_sum_)) integers_only_ = false;
    }
  }
  [[nodiscard]] Value value() const {
    return integers_only_ ? Value::integer(integer_sum_) : Value::real(real_sum_.value());
  }

 private:
  CompensatedSum real_sum_;
  std::int64_t integer_sum_ = 0;
  bool integers_only_ = true;
};

// The total of a column over the given rows, in their order.
[[nodiscard]] Value column_total(const Cells& column, std::span<const std::size_t> rows,
                                 std::string_view column_name);

}  // namespace corvanta
