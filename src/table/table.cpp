/*
 * Holds a table as two parallel lists, names and shared columns, plus one row count that every
 * column matches. Lookups by name scan the list from the front and yield an index for the rest to
 * use. Copies and column selections share the column storage, and a write goes through a step that
 * first detaches a shared column. Row selections build new columns, one task per column.
 */
#include "table/table.h"

#include <algorithm>
#include <functional>

#include "core/task_pool.h"

namespace corvanta {
std::optional<std::size_t> Table::find(std::string_view name) const noexcept {
  for (std::size_t c = 0; c < names_.size(); ++c) {
    if (names_[c] == name) return c;
  }
  return std::nullopt;
}

std::size_t Table::index(std::string_view name) const {
  if (auto c = find(name)) return *c;
  throw TableError("missing column '" + std::string(name) + "'");
}

Cells& Table::mutable_column(std::size_t c) {
  auto& column = columns_.at(c);
  // A use count above one means another table holds this column, so this table moves to its own
  // copy before handing out the reference. Copying the table later shares the column again, so the
  // reference should not be kept for writing past that point.
  if (column.use_count() > 1) column = std::make_shared<Cells>(*column);
  return *column;
}

void Table::check_new_column(const std::string& name, std::size_t length) const {
  if (find(name)) throw TableError("duplicate column '" + name + "'");
  if (!names_.empty() && length != rows_) {
    throw TableError("column '" + name + "' has " + std::to_string(length) + " rows, table has " +
                     std::to_string(rows_));
  }
}

void Table::add_column(std::string name, Cells cells) {
  // Checked before anything changes, so a rejected column leaves the table as it was.
  check_new_column(name, cells.size());
  if (names_.empty()) rows_ = cells.size();
  names_.push_back(std::move(name));
  columns_.push_back(std::make_shared<Cells>(std::move(cells)));
}

void Table::set_column(std::string name, Cells cells) {
  if (auto c = find(name)) {
    // A lone column has no neighbours to match, so it may change the row count: replacing 5 cells
    // with 3 leaves a table of 3 rows.
    if (cells.size() != rows_ && names_.size() > 1) {
      throw TableError("column '" + name + "' has " + std::to_string(cells.size()) +
                       " rows, table has " + std::to_string(rows_));
    }
    rows_ = cells.size();
    columns_[*c] = std::make_shared<Cells>(std::move(cells));
    return;
  }
  add_column(std::move(name), std::move(cells));
}

void Table::rename_column(std::size_t c, std::string name) {
  // Must come before the duplicate check, which would find the column itself.
  if (names_.at(c) == name) return;
  if (find(name)) throw TableError("duplicate column '" + name + "'");
  names_[c] = std::move(name);
}

void Table::drop_column(std::string_view name) {
  const std::size_t c = index(name);
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(c));
  columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(c));
  if (names_.empty()) rows_ = 0;
}

Table Table::take_rows(std::span<const std::size_t> rows) const {
  Table out;
  out.names_ = names_;
  out.rows_ = rows.size();
  // Sized up front so that each task fills only its own slot and the list never reallocates under
  // them.
  out.columns_.resize(columns_.size());
  // Columns are copied independently; a large copy is spread over threads.
  std::vector<std::function<void()>> tasks;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    tasks.emplace_back([this, &out, rows, c] {
      auto taken = std::make_shared<Cells>();
      taken->reserve(rows.size());
      const Cells& column = *columns_[c];
      // Row numbers are not range-checked; they may repeat or come in any order, so {2, 0, 2}
      // gives three rows.
      for (std::size_t r : rows) taken->push_back(column[r]);
      out.columns_[c] = std::move(taken);
    });
  }
  run_side_by_side_if_large(rows.size(), tasks);
  return out;
}

Table Table::filter_rows(const std::vector<char>& keep) const {
  if (keep.size() != rows_) throw TableError("row mask does not match the table");
  std::vector<std::size_t> rows;
  rows.reserve(rows_);
  for (std::size_t r = 0; r < rows_; ++r) {
    if (keep[r]) rows.push_back(r);
  }
  // With every row kept, the result shares all columns instead of copying them.
  if (rows.size() == rows_) return *this;
  return take_rows(rows);
}

Table Table::select_columns(std::span<const std::string> names) const {
  Table out;
  for (const auto& name : names) {
    const std::size_t c = index(name);
    out.names_.push_back(names_[c]);
    out.columns_.push_back(columns_[c]);
  }
  out.rows_ = out.names_.empty() ? 0 : rows_;
  return out;
}

Table Table::select_columns(std::span<const std::size_t> indexes) const {
  Table out;
  for (std::size_t c : indexes) {
    out.names_.push_back(names_.at(c));
    out.columns_.push_back(columns_.at(c));
  }
  out.rows_ = out.names_.empty() ? 0 : rows_;
  return out;
}

Table Table::without_rows() const {
  Table out;
  out.names_ = names_;
  // Each column needs a real, empty vector, because readers dereference the pointer unchecked.
  for (std::size_t c = 0; c < names_.size(); ++c) out.columns_.push_back(std::make_shared<Cells>());
  return out;
}

bool operator==(const Table& a, const Table& b) {
  if (a.names_ != b.names_ || a.rows_ != b.rows_) return false;
  for (std::size_t c = 0; c < a.columns_.size(); ++c) {
    if (*a.columns_[c] != *b.columns_[c]) return false;
  }
  return true;
}

}  // namespace corvanta
