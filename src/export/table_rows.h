#pragma once
// Some rows of a table, by their numbers: what a sheet shows of one of the window's tables,
// without a copy of its cells.

#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "table/table.h"

namespace corvanta {

struct TableRows {
  TableRows() = default;
  // Every row of the table, in table order.
  TableRows(Table whole)  // NOLINT(google-explicit-constructor): a table is all of its rows
      : table(std::move(whole)), rows(table.rows()) {
    std::iota(rows.begin(), rows.end(), std::size_t{0});
  }
  TableRows(Table from, std::vector<std::size_t> row_numbers)
      : table(std::move(from)), rows(std::move(row_numbers)) {}

  Table table;                    // shares its columns with the table it was taken from
  std::vector<std::size_t> rows;  // rows of `table`, in the order they are shown
};

}  // namespace corvanta
