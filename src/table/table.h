#pragma once
// A table: named columns in order, rows in order, each cell a Value.
//
// Columns are shared between copies and copied on the first write, so handing a function "a
// copy" of a table costs nothing until that function changes a column.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/traced_error.h"
#include "table/value.h"

namespace corvanta {

using Cells = std::vector<Value>;

// A failed table operation: a missing column, a length mismatch, a duplicate name.
class TableError : public TracedError {
 public:
  using TracedError::TracedError;
};

class Table {
 public:
  Table() = default;

  [[nodiscard]] std::size_t rows() const noexcept { return rows_; }
  [[nodiscard]] std::size_t cols() const noexcept { return names_.size(); }
  // No rows (a table without columns has none either).
  [[nodiscard]] bool empty() const noexcept { return rows_ == 0; }

  [[nodiscard]] const std::vector<std::string>& names() const noexcept { return names_; }
  [[nodiscard]] const std::string& name(std::size_t c) const { return names_.at(c); }
  [[nodiscard]] std::optional<std::size_t> find(std::string_view name) const noexcept;
  [[nodiscard]] bool has(std::string_view name) const noexcept { return find(name).has_value(); }
  // Index of a column that must exist; throws TableError naming it otherwise.
  [[nodiscard]] std::size_t index(std::string_view name) const;

  [[nodiscard]] const Cells& column(std::size_t c) const { return *columns_.at(c); }
  [[nodiscard]] const Cells& column(std::string_view name) const { return column(index(name)); }
  [[nodiscard]] const Value& at(std::size_t row, std::size_t c) const {
    return (*columns_[c])[row];
  }
  // Writable column; copies it first when another table shares it.
  [[nodiscard]] Cells& mutable_column(std::size_t c);
  [[nodiscard]] Cells& mutable_column(std::string_view name) { return mutable_column(index(name)); }

  // Appends a column. The first column fixes the row count; later ones must match it.
  void add_column(std::string name, Cells cells);
  // Replaces the column of that name, or appends it when absent.
  void set_column(std::string name, Cells cells);
  void rename_column(std::size_t c, std::string name);
  void drop_column(std::string_view name);

  // New tables made of some rows or columns of this one.
  [[nodiscard]] Table take_rows(std::span<const std::size_t> rows) const;
  [[nodiscard]] Table filter_rows(const std::vector<char>& keep) const;
  [[nodiscard]] Table select_columns(std::span<const std::string> names) const;
  [[nodiscard]] Table select_columns(std::span<const std::size_t> indexes) const;
  // The same columns, no rows.
  [[nodiscard]] Table without_rows() const;

  // Same names, same cells (by Value equality).
  friend bool operator==(const Table& a, const Table& b);

 private:
  void check_new_column(const std::string& name, std::size_t length) const;

  std::vector<std::string> names_;
  std::vector<std::shared_ptr<Cells>> columns_;
  std::size_t rows_ = 0;
};

}  // namespace corvanta
