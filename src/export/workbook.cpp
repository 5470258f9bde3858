/*
 * Wraps libxlsxwriter so that its error codes become exceptions with a readable message. Workbook
 * owns the library handle and the one bold format, and hands out Sheet objects that borrow both,
 * so a Sheet must not be used after the workbook is closed. Cell writes pass their return code
 * through Sheet::check, which adds the cell and sheet name. Rows must be written in ascending
 * order because the workbook runs in constant-memory mode.
 */
#include "export/workbook.h"

#include <xlsxwriter.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace corvanta {
namespace {

// Excel keeps 15 significant digits of a number; longer integers (reference numbers, say) are
// written as their digits so that none is lost.
constexpr std::int64_t kLargestExactInteger = 999'999'999'999'999;

std::string cell_name(std::uint32_t row, std::uint16_t col) {
  char name[LXW_MAX_CELL_NAME_LENGTH + 8] = {};
  lxw_rowcol_to_cell(name, row, col);
  return name;
}

// Uses the error_code form so that building a message does not itself throw a filesystem error; if
// the path cannot be made absolute, it is shown as given.
std::string shown_path(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  return ec ? file.string() : absolute.string();
}

std::string create_failure_reason(const std::filesystem::path& file, lxw_error error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return "a folder of that name is in the way.";
  const std::filesystem::path parent = file.parent_path();
  // An empty parent means a bare file name, which goes to the current folder, so there is no
  // folder to look for.
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
    return "the folder " + shown_path(parent) + " does not exist.";
  }
  return lxw_strerror(error);
}

std::string close_failure_message(const std::filesystem::path& file, lxw_error error) {
  if (error == LXW_ERROR_CREATING_XLSX_FILE) {
    return "Cannot create " + shown_path(file) + ": " + create_failure_reason(file, error);
  }
  return "Cannot save " + shown_path(file) + ": " + lxw_strerror(error);
}

}  // namespace

// ---- Sheet ----------------------------------------------------------------------------------

lxw_format* Sheet::format(CellStyle style) const {
  // A null format is how libxlsxwriter is told to use the default look.
  return style == CellStyle::Bold ? bold_ : nullptr;
}

void Sheet::check(int error, std::uint32_t row, std::uint16_t col) const {
  const auto code = static_cast<lxw_error>(error);
  if (code == LXW_NO_ERROR) return;
  const std::string where = "cell " + cell_name(row, col) + " of sheet '" + name_ + "'";
  if (code == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
    throw ExportError("The text for " + where + " is longer than the 32,767 characters an " +
                      "Excel cell can hold.");
  }
  // The library also returns this code in constant-memory mode for a row that was already passed,
  // so the position is compared with the limits before the sheet is called too large.
  if (code == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE &&
      (row >= LXW_ROW_MAX || col >= LXW_COL_MAX)) {
    throw ExportError("Sheet '" + name_ +
                      "' needs more rows or columns than a worksheet can hold.");
  }
  throw ExportError("Cannot write " + where + ": " + lxw_strerror(code));
}

void Sheet::write_other(std::uint32_t row, std::uint16_t col, const Value& value, CellStyle style) {
  switch (value.type()) {
    case Value::Type::Null:
      // A plain null writes nothing at all; only bold needs a cell to carry its format.
      if (style == CellStyle::Bold) write_blank(row, col, style);
      return;
    case Value::Type::Integer: {
      const std::int64_t number = value.as_integer();
      // 999,999,999,999,999 is still written as a number, while 1,000,000,000,000,000 goes out as
      // text; negative numbers are treated alike.
      if (number > kLargestExactInteger || number < -kLargestExactInteger) {
        write_text(row, col, *text_form(value).text_handle(), style);
      } else {
        write_number(row, col, static_cast<double>(number), style);
      }
      return;
    }
    case Value::Type::Real:
      write_number(row, col, value.as_real(), style);
      return;
    case Value::Type::Bool:
      check(worksheet_write_boolean(sheet_, row, col, value.as_bool() ? 1 : 0, format(style)), row,
            col);
      return;
    case Value::Type::Text:
      write_text(row, col, *value.text_handle(), style);
      return;
  }
}

void Sheet::write_text(std::uint32_t row, std::uint16_t col, const std::string& text,
                       CellStyle style) {
  // An empty text is an empty cell; libxlsxwriter leaves it out, or writes a blank with a format.
  check(worksheet_write_string(sheet_, row, col, text.c_str(), format(style)), row, col);
}

void Sheet::write_number(std::uint32_t row, std::uint16_t col, double number, CellStyle style) {
  // NaN and the infinities have no form in a worksheet's number cell, so they are stopped here,
  // with the cell named, before the library sees them.
  if (!std::isfinite(number)) {
    throw ExportError("Cell " + cell_name(row, col) + " of sheet '" + name_ +
                      "' holds a value that is not a finite number (" + real_to_text(number) +
                      "); Excel cannot store it.");
  }
  check(worksheet_write_number(sheet_, row, col, number, format(style)), row, col);
}

void Sheet::write_blank(std::uint32_t row, std::uint16_t col, CellStyle style) {
  check(worksheet_write_blank(sheet_, row, col, format(style)), row, col);
}

void Sheet::hide_in_outline(std::uint32_t row, std::uint8_t level) {
  lxw_row_col_options options{};
  options.hidden = LXW_TRUE;
  options.level = level;
  // The call concerns a whole row, so column 0 is passed just to give a failure message a cell to
  // name.
  check(worksheet_set_row_opt(sheet_, row, LXW_DEF_ROW_HEIGHT, nullptr, &options), row, 0);
}

void Sheet::set_summary_rows_above() {
  // The flags are, in order: outline visible, symbols below, symbols to the right, automatic
  // styles. The second one, false, is what puts the summary rows on top.
  worksheet_outline_settings(sheet_, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
}

void check_sheet_size(const std::string& sheet_name, std::size_t rows, std::size_t cols) {
  // These are counts, so exactly 1,048,576 rows still pass; Sheet::check compares zero-based
  // positions and therefore uses >=.
  if (rows > LXW_ROW_MAX) {
    throw ExportError("Sheet '" + sheet_name + "' needs " + std::to_string(rows) +
                      " rows; a worksheet holds at most 1,048,576.");
  }
  if (cols > LXW_COL_MAX) {
    throw ExportError("Sheet '" + sheet_name + "' needs " + std::to_string(cols) +
                      " columns; a worksheet holds at most 16,384.");
  }
}

// ---- Workbook -------------------------------------------------------------------------------

void Workbook::Closer::operator()(lxw_workbook* workbook) const noexcept {
  (void)workbook_close(workbook);
}

Workbook::Workbook(std::filesystem::path file) : file_(std::move(file)) {
  lxw_workbook_options options{};
  // Rows go to temporary files as they are written instead of being held in memory; every
  // writer here writes its rows in order, which is all this mode asks.
  options.constant_memory = LXW_TRUE;
  handle_.reset(workbook_new_opt(file_.c_str(), &options));
  if (!handle_) throw ExportError("Cannot start a workbook for " + shown_path(file_) + ".");
  // The format belongs to the workbook and is released with it. If this step fails, handle_ is
  // already set, so its deleter closes the workbook as the exception leaves the constructor.
  bold_ = workbook_add_format(handle_.get());
  if (bold_ == nullptr) throw ExportError("Cannot start a workbook: out of memory.");
  format_set_bold(bold_);
}

Workbook::~Workbook() = default;

lxw_workbook* Workbook::open_handle() const {
  // A logic_error and not an ExportError, since using a closed workbook is a mistake in the
  // calling code, not a problem with the export.
  if (!handle_) throw std::logic_error("the workbook " + file_.string() + " is already closed");
  return handle_.get();
}

Sheet Workbook::add_sheet(const std::string& name) {
  lxw_workbook* workbook = open_handle();
  // workbook_add_worksheet reports a refusal only by returning null; validating first gives an
  // error code that can explain what is wrong with the name.
  if (const lxw_error error = workbook_validate_sheet_name(workbook, name.c_str());
      error != LXW_NO_ERROR) {
    throw ExportError("Cannot add the sheet '" + name + "': " + lxw_strerror(error));
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
  if (sheet == nullptr) throw ExportError("Cannot add the sheet '" + name + "'.");
  return Sheet(sheet, bold_, name);
}

void Workbook::close() {
  if (!handle_) return;
  // Released before the call because workbook_close frees the workbook even when it fails; keeping
  // the handle would let the destructor close it a second time. A later close() finds no handle
  // and does nothing.
  const lxw_error error = workbook_close(handle_.release());
  if (error != LXW_NO_ERROR) throw ExportError(close_failure_message(file_, error));
}

std::string Workbook::close_after_failure() noexcept {
  try {
    close();
    return {};
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "the workbook could not be saved.";
  }
}

}  // namespace corvanta
