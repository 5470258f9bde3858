/*
 * Writes a table cell by cell, finishing each row before the next, as the workbook's
 * constant-memory mode requires.
 */
#include "export/table_sheet.h"

namespace corvanta {

void write_table_sheet(Workbook& workbook, const std::string& sheet_name, const Table& table) {
  // Comes before the sheet is added and before the column count is narrowed to 16 bits.
  check_sheet_size(sheet_name, table.rows() + 1, table.cols());
  Sheet sheet = workbook.add_sheet(sheet_name);
  const auto cols = static_cast<std::uint16_t>(table.cols());
  for (std::uint16_t c = 0; c < cols; ++c) sheet.write_text(0, c, table.name(c));
  for (std::size_t r = 0; r < table.rows(); ++r) {
    const auto row = static_cast<std::uint32_t>(r + 1);
    for (std::uint16_t c = 0; c < cols; ++c) sheet.write(row, c, table.at(r, c));
  }
}

}  // namespace corvanta
