#pragma once
// The XLSX workbook being exported, on libxlsxwriter.
//
// libxlsxwriter keeps everything in memory and temporary files and creates the file only when the
// workbook is closed, so every write and the close itself are checked; each failure becomes an
// ExportError that says which sheet and cell, or which file, it concerns. The library does not
// check its own writes to its temporary files: the rows' file is watched while rows are written,
// and the saved archive is read back when the workbook is closed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "export/archive_check.h"
#include "export/export_error.h"
#include "table/value.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace corvanta {

enum class CellStyle : std::uint8_t { Plain, Bold };

class Workbook;

// One sheet of an open workbook; valid while the workbook is open. Rows and columns count from 0,
// row 0 being the header row.
class Sheet {
 public:
  [[nodiscard]] const std::string& name() const { return name_; }

  // A text is always written as a string, never read as a formula, in the form that reads back
  // as the window shows it (export/cell_text.h): valid UTF-8, its NULs and literal "_xHHHH_"
  // escaped. A null leaves the cell empty (a bold null becomes a bold blank cell, so the whole row
  // reads bold).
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

  // Fails with an ExportError when a write of the rows so far to the library's temporary file
  // failed. Cheap: the writers call it as they go, so a full disk stops the export early.
  void check_rows_stored() const;

 private:
  friend class Workbook;
  // What a sheet got, counted for the read-back when the workbook closes.
  struct Record {
    lxw_worksheet* handle = nullptr;
    SheetTally tally;
    std::uint32_t last_row = UINT32_MAX;
  };

  Sheet(const Workbook& workbook, lxw_format* bold, std::string name, Record& record)
      : workbook_(&workbook), bold_(bold), name_(std::move(name)), record_(&record) {}

  [[nodiscard]] lxw_worksheet* handle() const { return record_->handle; }

  // `text` holds nothing to escape.
  void write_text_as_is(std::uint32_t row, std::uint16_t col, const std::string& text,
                        CellStyle style);
  void write_other(std::uint32_t row, std::uint16_t col, const Value& value, CellStyle style);
  [[nodiscard]] lxw_format* format(CellStyle style) const;
  void check(int error, std::uint32_t row, std::uint16_t col) const;
  // Counts what a successful call put in the sheet.
  void count_row(std::uint32_t row) {
    if (row != record_->last_row) {
      ++record_->tally.rows;
      record_->last_row = row;
    }
  }
  void count_cell(std::uint32_t row) {
    count_row(row);
    ++record_->tally.cells;
  }

  const Workbook* workbook_;
  lxw_format* bold_;
  std::string name_;
  Record* record_;
};

// Fails with an ExportError, before anything of the sheet is written, when a sheet of that many
// rows (header included) or columns does not fit in a worksheet.
void check_sheet_size(const std::string& sheet_name, std::size_t rows, std::size_t cols);

// Opened at a path; closed exactly once, which saves it: by close(), or by the destructor when
// writing stopped on a failure (unchecked: what that saves is no result). Its messages name
// the file as `shown_as` (by default the path itself): the export writes under a temporary name
// what the user knows by its final one. The library's temporary files go to the system's
// temporary folder (TMPDIR, else /tmp).
class Workbook {
 public:
  explicit Workbook(std::filesystem::path file, std::filesystem::path shown_as = {});
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;
  Workbook(Workbook&&) = delete;
  Workbook& operator=(Workbook&&) = delete;

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }
  [[nodiscard]] bool is_open() const { return handle_ != nullptr; }

  // A new, empty sheet after the existing ones.
  [[nodiscard]] Sheet add_sheet(const std::string& name);

  // Sheet::check_rows_stored for every sheet.
  void check_rows_stored() const;

  // Saves the file, releases the workbook and reads the file back; throws ExportError when the
  // file cannot be written or does not hold every sheet whole, naming the system's reason for a
  // failed write where it is known.
  void close();

 private:
  friend class Sheet;
  void check_rows_stored(lxw_worksheet* sheet) const;
  // "Cannot save <shown_as>: a write to the temporary folder <folder> failed: <cause>" for the
  // errno of a failed write (0: unknown).
  [[nodiscard]] std::string temporary_write_failure(int cause) const;
  struct Closer {
    void operator()(lxw_workbook* workbook) const noexcept;
  };

  [[nodiscard]] lxw_workbook* open_handle() const;
  [[nodiscard]] std::string temporary_folder_named() const;
  [[nodiscard]] std::string cannot_save(const std::string& reason) const;

  std::filesystem::path file_;
  std::filesystem::path shown_as_;
  std::string temporary_folder_;  // empty: the library's own choice
  std::unique_ptr<lxw_workbook, Closer> handle_;
  lxw_format* bold_ = nullptr;
  std::deque<Sheet::Record> sheets_;  // in sheet order; a deque keeps them in place
};

}  // namespace corvanta
