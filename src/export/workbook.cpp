#include "export/workbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "export/cell_text.h"
#include "export/paths.h"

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

// ": <the system's text>" for an errno, nothing for 0.
std::string cause_text(int cause) { return cause != 0 ? ": " + system_text(cause) : std::string(); }

// The library's zip errors are its zip layer's names ("ZIP_ERRNO"); the system's reason, in errno
// after the close, is what the user can act on.
std::string close_failure_reason(lxw_error error, int cause) {
  switch (error) {
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      if (cause != 0) return system_text(cause);
      break;
    default:
      break;
  }
  return lxw_strerror(error);
}

// Errors that only a failed write gives: the ones to name when a part came out cut short.
bool is_write_error(int cause) {
  return cause == ENOSPC || cause == EFBIG || cause == EDQUOT || cause == EIO;
}

std::string system_temporary_folder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  return ec ? std::string() : folder.string();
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
      if (style == CellStyle::Bold) write_blank(row, col, style);
      return;
    case Value::Type::Integer: {
      const std::int64_t number = value.as_integer();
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
      check(worksheet_write_boolean(handle(), row, col, value.as_bool() ? 1 : 0, format(style)),
            row, col);
      count_cell(row);
      return;
    case Value::Type::Text:
      write_text(row, col, *value.text_handle(), style);
      return;
  }
}

void Sheet::write_text(std::uint32_t row, std::uint16_t col, const std::string& text,
                       CellStyle style) {
  if (const std::size_t from = first_byte_to_escape(text); from != std::string::npos) {
    write_text_as_is(row, col, escaped_cell_text(text, from), style);
  } else {
    write_text_as_is(row, col, text, style);
  }
}

void Sheet::write_text_as_is(std::uint32_t row, std::uint16_t col, const std::string& text,
                             CellStyle style) {
  // An empty text is an empty cell; libxlsxwriter leaves it out, or writes a blank with a format.
  check(worksheet_write_string(handle(), row, col, text.c_str(), format(style)), row, col);
  if (!text.empty() || style != CellStyle::Plain) count_cell(row);
}

void Sheet::write_number(std::uint32_t row, std::uint16_t col, double number, CellStyle style) {
  if (!std::isfinite(number)) {
    throw ExportError("Cell " + cell_name(row, col) + " of sheet '" + name_ +
                      "' holds a value that is not a finite number (" + real_to_text(number) +
                      "); Excel cannot store it.");
  }
  check(worksheet_write_number(handle(), row, col, number, format(style)), row, col);
  count_cell(row);
}

void Sheet::write_blank(std::uint32_t row, std::uint16_t col, CellStyle style) {
  check(worksheet_write_blank(handle(), row, col, format(style)), row, col);
  // Without a format the library leaves a blank out.
  if (style != CellStyle::Plain) count_cell(row);
}

void Sheet::hide_in_outline(std::uint32_t row, std::uint8_t level) {
  lxw_row_col_options options{};
  options.hidden = LXW_TRUE;
  options.level = level;
  check(worksheet_set_row_opt(handle(), row, LXW_DEF_ROW_HEIGHT, nullptr, &options), row, 0);
  count_row(row);
}

void Sheet::check_rows_stored() const { workbook_->check_rows_stored(handle()); }

void Sheet::set_summary_rows_above() {
  worksheet_outline_settings(handle(), LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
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

Workbook::Workbook(std::filesystem::path file, std::filesystem::path shown_as)
    : file_(std::move(file)),
      shown_as_(shown_as.empty() ? file_ : std::move(shown_as)),
      temporary_folder_(system_temporary_folder()) {
  lxw_workbook_options options{};
  // Rows go to temporary files as they are written instead of being held in memory; every
  // writer here writes its rows in order, which is all this mode asks.
  options.constant_memory = LXW_TRUE;
  // The folder a failed temporary write is reported in; the library copies the text.
  options.tmpdir = temporary_folder_.empty() ? nullptr : temporary_folder_.data();
  handle_.reset(workbook_new_opt(file_.c_str(), &options));
  if (!handle_) throw ExportError("Cannot start a workbook for " + shown_path(file_) + ".");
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
  if (const lxw_error error = workbook_validate_sheet_name(workbook, name.c_str());
      error != LXW_NO_ERROR) {
    throw ExportError("Cannot add the sheet '" + name + "': " + lxw_strerror(error));
  }
  // Each sheet's rows get a temporary file of their own here.
  errno = 0;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
  if (sheet == nullptr) {
    const int cause = errno;
    throw ExportError("Cannot add the sheet '" + name + "'" + cause_text(cause) + ".");
  }
  Sheet::Record& record = sheets_.emplace_back();
  record.handle = sheet;
  return Sheet(*this, bold_, name, record);
}

void Workbook::check_rows_stored(lxw_worksheet* sheet) const {
  // In constant-memory mode the rows go to this file as they are written, with unchecked writes;
  // the close copies it into the workbook.
  FILE* rows = sheet->optimize_tmpfile;
  if (rows == nullptr || std::ferror(rows) == 0) return;
  // The buffered rest is written now: when that fails too, errno says why.
  errno = 0;
  const int cause = std::fflush(rows) == 0 ? 0 : errno;
  throw ExportError(temporary_write_failure(cause));
}

void Workbook::check_rows_stored() const {
  if (!handle_) return;
  for (const Sheet::Record& sheet : sheets_) check_rows_stored(sheet.handle);
}

std::string Workbook::temporary_folder_named() const {
  return temporary_folder_.empty() ? "the temporary folder"
                                   : "the temporary folder " + temporary_folder_;
}

std::string Workbook::cannot_save(const std::string& reason) const {
  return "Cannot save " + shown_path(shown_as_) + ": " + reason;
}

std::string Workbook::temporary_write_failure(int cause) const {
  return cannot_save("a write to " + temporary_folder_named() + " failed" + cause_text(cause));
}

void Workbook::close() {
  if (!handle_) return;
  errno = 0;
  const lxw_error error = workbook_close(handle_.release());
  const int cause = errno;
  switch (error) {
    case LXW_NO_ERROR:
      break;
    case LXW_ERROR_CREATING_XLSX_FILE:
      throw ExportError("Cannot create " + shown_path(shown_as_) + ": " +
                        cannot_create_reason(file_, cause));
    case LXW_ERROR_CREATING_TMPFILE:
      throw ExportError(cannot_save("a file cannot be created in " + temporary_folder_named() +
                                    cause_text(cause)));
    default:
      throw ExportError(cannot_save(close_failure_reason(error, cause)));
  }
  std::vector<SheetTally> written;
  written.reserve(sheets_.size());
  for (const Sheet::Record& sheet : sheets_) written.push_back(sheet.tally);
  if (const std::optional<std::string> damage = find_damage(file_, written)) {
    // The library's writes to its temporary files are the unchecked ones: a write error left in
    // errno by the close is what cut the part.
    if (is_write_error(cause)) throw ExportError(temporary_write_failure(cause));
    throw ExportError(cannot_save("the saved workbook is damaged (" + *damage + "); a write to " +
                                  temporary_folder_named() + " may have failed."));
  }
}

}  // namespace corvanta
