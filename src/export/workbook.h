#pragma once
// The XLSX workbook being exported, on libxlsxwriter.
//
// libxlsxwriter keeps everything in memory and temporary files and creates the file only when the
// workbook is closed, so every write and the close itself are checked; each failure becomes an
// ExportError that says which sheet and cell, or which file, it concerns.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "export/export_error.h"
#include "table/value.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace corvanta {

enum class CellStyle : std::uint8_t { Plain, Bold };

// One sheet of an open workbook; valid while the workbook is open. Rows and columns count from 0,
// row 0 being the header row.
class Sheet {
 public:
  [[nodiscard]] const std::string& name() const { return name_; }

  // A text is always written as a string, never read as a formula; a null leaves the cell empty
  // (a bold null becomes a bold blank cell, so the whole row reads bold).
  void write(std::uint32_t row, std::uint16_t col, const Value& value,
             CellStyle style = CellStyle::Plain) {
    // Most cells are figures: those go straight to the number call.
    if (value.is_real()) {
      write_number(row, col, value.as_real(), style);
    } else {
      write_other(row, col, value, style);
    }
  }
  void write_text(std::uint32_t row, std::uint16_t col, const std::string& text,
                  CellStyle style = CellStyle::Plain);
  void write_number(std::uint32_t row, std::uint16_t col, double number,
                    CellStyle style = CellStyle::Plain);
  void write_blank(std::uint32_t row, std::uint16_t col, CellStyle style);
  // Puts the row at an outline level (1 or more) and hides it. Must come before the row's cells.
  void hide_in_outline(std::uint32_t row, std::uint8_t level);
  // Outline summary rows sit above their details.
  void set_summary_rows_above();

 private:
  friend class Workbook;
  Sheet(lxw_worksheet* sheet, lxw_format* bold, std::string name)
      : sheet_(sheet), bold_(bold), name_(std::move(name)) {}

  void write_other(std::uint32_t row, std::uint16_t col, const Value& value, CellStyle style);
  [[nodiscard]] lxw_format* format(CellStyle style) const;
  void check(int error, std::uint32_t row, std::uint16_t col) const;

  lxw_worksheet* sheet_;
  lxw_format* bold_;
  std::string name_;
};

// Fails with an ExportError, before anything of the sheet is written, when a sheet of that many
// rows (header included) or columns does not fit in a worksheet.
void check_sheet_size(const std::string& sheet_name, std::size_t rows, std::size_t cols);

// Opened at a path; closed exactly once, which saves it: by close(), or by the destructor when
// writing stopped on a failure (the destructor drops a failure of that close).
class Workbook {
 public:
  explicit Workbook(std::filesystem::path file);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;
  Workbook(Workbook&&) = delete;
  Workbook& operator=(Workbook&&) = delete;

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }
  [[nodiscard]] bool is_open() const { return handle_ != nullptr; }

  // A new, empty sheet after the existing ones.
  [[nodiscard]] Sheet add_sheet(const std::string& name);

  // Saves the file and releases the workbook; throws ExportError when the file cannot be written.
  void close();
  // The same, for the way out of a failure: returns the failure's message instead of throwing
  // (empty when the file was saved).
  [[nodiscard]] std::string close_after_failure() noexcept;

 private:
  struct Closer {
    void operator()(lxw_workbook* workbook) const noexcept;
  };

  [[nodiscard]] lxw_workbook* open_handle() const;

  std::filesystem::path file_;
  std::unique_ptr<lxw_workbook, Closer> handle_;
  lxw_format* bold_ = nullptr;
};

}  // namespace corvanta
