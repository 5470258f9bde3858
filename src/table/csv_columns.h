#pragma once
// Typing the raw cells of a CSV file: what all cells of a column look like decides one type for
// the column, and its cells are made by that type. Internal to the CSV reader.

#include <cstddef>
#include <vector>

#include "table/csv_records.h"
#include "table/value.h"

namespace corvanta::csv {

// What the non-empty cells of a column, or of a stretch of it, look like. Stretches of one
// column merge into what the whole column looks like.
struct ColumnKinds {
  bool integer = false;
  bool real = false;
  bool truth = false;
  bool text = false;

  void merge(const ColumnKinds& other);
};

// What each column of the `rows` rows of `raw` looks like, `width` cells to a row.
[[nodiscard]] std::vector<ColumnKinds> column_kinds(const RawCells& raw, std::size_t width,
                                                    std::size_t rows);

// Writes column c of `raw` to columns[c][0, rows), typed by what the whole column looks like
// (whole_columns[c]): text when any cell is text or truth values mix with numbers, else truth
// values, else reals when any cell is real, else integers; the empty cell is null.
void make_cells(const RawCells& raw, std::size_t width, std::size_t rows,
                const std::vector<ColumnKinds>& whole_columns, const std::vector<Value*>& columns);

}  // namespace corvanta::csv
