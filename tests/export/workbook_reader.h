#pragma once
// Reads an exported workbook back with openpyxl (read_workbook.py) for the export tests.

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace corvanta::testing {

// One cell as a reader sees it.
struct XlsxCell {
  enum class Kind { Empty, Text, Number, Bool };
  Kind kind = Kind::Empty;
  std::string text;
  double number = 0.0;
  friend bool operator==(const XlsxCell&, const XlsxCell&) = default;
};
void PrintTo(const XlsxCell& cell, std::ostream* out);

inline XlsxCell S(std::string text) { return {XlsxCell::Kind::Text, std::move(text), 0.0}; }
inline XlsxCell Num(double number) { return {XlsxCell::Kind::Number, {}, number}; }
inline const XlsxCell Blank{};

struct XlsxRow {
  int level = 0;
  bool hidden = false;
  std::vector<XlsxCell> cells;  // columns A to the sheet's last column
  std::vector<bool> bold;
};

struct XlsxSheet {
  std::string name;
  bool summary_below = true;  // the outline property; Excel's default when the sheet sets none
  std::vector<XlsxRow> rows;  // rows[0] is sheet row 1
  // Row r as counted on the sheet (1 is the header).
  [[nodiscard]] const XlsxRow& row(std::size_t r) const { return rows.at(r - 1); }
  // The values of column `col` (0 = A) from sheet row 2 down.
  [[nodiscard]] std::vector<XlsxCell> column_below_header(std::size_t col) const;
};

struct XlsxWorkbook {
  std::vector<XlsxSheet> sheets;
  int formulas = 0;  // formula cells in the whole file
  [[nodiscard]] std::vector<std::string> sheet_names() const;
  [[nodiscard]] const XlsxSheet& sheet(const std::string& name) const;
};

// Fails the calling test (by throwing) when the file cannot be read.
[[nodiscard]] XlsxWorkbook read_workbook(const std::filesystem::path& file);

// Every part of each workbook's archive, by name, but the document properties, which carry the
// time of writing: two workbooks with equal parts hold the same sheets, cells, formats and
// outlines byte for byte. Read in one go, so that many files cost one reader run.
using WorkbookParts = std::map<std::string, std::string>;
[[nodiscard]] std::vector<WorkbookParts> read_workbook_parts(
    const std::vector<std::filesystem::path>& files);

}  // namespace corvanta::testing
