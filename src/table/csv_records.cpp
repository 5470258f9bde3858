#include "table/csv_records.h"

#include <algorithm>
#include <new>
#include <string>

namespace corvanta::csv {
namespace {

extern "C" void on_field(void* data, std::size_t length, void* reader) {
  static const char kEmpty = '\0';
  static_cast<RecordReader*>(reader)->field(data ? static_cast<const char*>(data) : &kEmpty,
                                            length);
}

extern "C" void on_row(int /*terminator*/, void* reader) {
  static_cast<RecordReader*>(reader)->row_end();
}

// Fields keep their blanks: nothing counts as padding around an unquoted field.
extern "C" int no_space(unsigned char) { return 0; }

// Why libcsv stopped with `code` at the byte `at`, in the reader's words rather than libcsv's.
std::string parse_failure(int code, char at) {
  switch (code) {
    case CSV_EPARSE:
      // Strict mode stops at a quote in an unquoted field, or at anything but a comma or the
      // line's end after a quoted field's closing quote.
      return at == '"' ? "a quote inside an unquoted field"
                       : "text after the closing quote of a quoted field";
    case CSV_ENOMEM:
      return "not enough memory to read a field";
    case CSV_ETOOBIG:
      return "a field too large to read";
    default:
      return "the line cannot be read as CSV";
  }
}

}  // namespace

RecordReader::RecordReader(std::string_view source) : source_(source) {
  if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  csv_set_space_func(&parser_, no_space);
}

RecordReader::RecordReader(std::string_view source, std::size_t width) : RecordReader(source) {
  have_header_ = true;
  width_ = width;
}

void RecordReader::reserve(std::size_t bytes, std::size_t lines) {
  size_hint_ = bytes;
  line_hint_ = lines;
  cells_.bytes.reserve(cells_.bytes.size() + bytes);
  if (have_header_) reserve_rows();
}

RecordReader::~RecordReader() { csv_free(&parser_); }

void RecordReader::reserve_rows() {
  // Every line may be a row; blank lines are not, so don't reserve past what the text holds.
  cells_.ends.reserve(cells_.ends.size() + std::min(line_hint_ * width_, size_hint_ + width_));
}

void RecordReader::field(const char* data, std::size_t length) {
  if (failed_) return;
  if (!have_header_) {
    header_.emplace_back(data, length);
    return;
  }
  if (field_in_row_ >= width_) {
    fail("more fields than the header has columns (" + std::to_string(width_) + ")");
    return;
  }
  cells_.push(data, length);
  ++field_in_row_;
}

void RecordReader::row_end() {
  if (failed_) return;
  if (!have_header_) {
    have_header_ = true;
    width_ = header_.size();
    reserve_rows();
    return;
  }
  // A short row: the missing cells are empty.
  for (; field_in_row_ < width_; ++field_in_row_) cells_.push("", 0);
  field_in_row_ = 0;
  ++rows_;
  last_row_line_ = line_;
}

void RecordReader::fail(std::string message) {
  if (failed_) return;
  failed_ = true;
  error_ = std::string(source_) + ", line " + std::to_string(line_) + ": " + std::move(message);
}

std::size_t RecordReader::read_lines(std::string_view text, std::size_t pos, std::size_t end,
                                     std::size_t line, bool until_header) {
  // A line outside any quoted field that holds no quote and no bare carriage return is split on
  // its commas directly; libcsv reads every other line, so all quoting stays its work.
  while (pos < end && !failed_ && !(until_header && have_header_)) {
    std::size_t next = text.find('\n', pos);
    next = next == std::string_view::npos ? text.size() : next + 1;
    const std::string_view physical = text.substr(pos, next - pos);
    line_ = line;
    std::string_view content = physical;
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    const auto quotes = static_cast<std::size_t>(std::count(physical.begin(), physical.end(), '"'));
    if (!in_quotes_ && quotes == 0 && content.find('\r') == std::string_view::npos) {
      if (!content.empty()) {
        std::size_t start = 0;
        while (true) {
          const std::size_t comma = content.find(',', start);
          const std::size_t stop = comma == std::string_view::npos ? content.size() : comma;
          field(content.data() + start, stop - start);
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        row_end();
      }
    } else {
      const std::size_t taken =
          csv_parse(&parser_, physical.data(), physical.size(), on_field, on_row, this);
      if (taken < physical.size()) fail(parse_failure(csv_error(&parser_), physical[taken]));
      // Escaped quotes come in pairs, so an odd count opens or closes a quoted field.
      if (quotes % 2 == 1) in_quotes_ = !in_quotes_;
    }
    pos = next;
    ++line;
  }
  return pos;
}

void RecordReader::finish(std::size_t earlier_row_line) {
  if (failed_) return;
  if (csv_fini(&parser_, on_field, on_row, this) != 0) {
    // A file without rows names the line after its first.
    const std::size_t last_row = last_row_line_ != 0 ? last_row_line_ : earlier_row_line;
    line_ = std::max<std::size_t>(last_row, 1) + 1;
    fail("unterminated quoted field");
  }
}

}  // namespace corvanta::csv
