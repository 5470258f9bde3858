#include "table/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace corvanta {
namespace {

// Every cell of the file, row by row, in one buffer: cell k is bytes[ends[k-1], ends[k]).
// Unescaping only shrinks a field, so the file's size bounds the buffer and it never moves.
struct RawCells {
  std::string bytes;
  std::vector<std::size_t> ends;

  [[nodiscard]] std::string_view cell(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(bytes).substr(begin, ends[k] - begin);
  }
  void push(const char* data, std::size_t length) {
    bytes.append(data, length);
    ends.push_back(bytes.size());
  }
};

std::size_t line_of_offset(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Offset of the first byte that breaks UTF-8, or npos.
std::size_t invalid_utf8_offset(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    if (i + length > n) return i;
    for (std::size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    const bool overlong =
        (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += length;
  }
  return std::string_view::npos;
}

class Parser {
 public:
  Parser(std::string_view source, std::size_t size_hint, std::size_t line_hint) : source_(source) {
    cells_.bytes.reserve(size_hint);
    size_hint_ = size_hint;
    line_hint_ = line_hint;
  }

  void field(const char* data, std::size_t length) {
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

  void row_end() {
    if (failed_) return;
    if (!have_header_) {
      have_header_ = true;
      width_ = header_.size();
      // Every line may be a row; blank lines are not, so don't reserve past what the text holds.
      cells_.ends.reserve(std::min(line_hint_ * width_, size_hint_ + width_));
      return;
    }
    // A short row: the missing cells are empty.
    for (; field_in_row_ < width_; ++field_in_row_) cells_.push("", 0);
    field_in_row_ = 0;
    ++rows_;
    last_row_line_ = line_;
  }

  void fail(std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = std::string(source_) + ", line " + std::to_string(line_) + ": " + std::move(message);
  }

  void set_line(std::size_t line) { line_ = line; }
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] bool have_header() const { return have_header_; }
  [[nodiscard]] std::size_t last_row_line() const { return last_row_line_; }
  [[nodiscard]] std::vector<std::string>& header() { return header_; }
  [[nodiscard]] const RawCells& cells() const { return cells_; }
  [[nodiscard]] std::size_t rows() const { return rows_; }
  [[nodiscard]] std::size_t width() const { return width_; }

 private:
  std::string_view source_;
  bool have_header_ = false;
  std::vector<std::string> header_;
  std::size_t width_ = 0;
  std::size_t size_hint_ = 0;
  std::size_t line_hint_ = 0;
  RawCells cells_;
  std::size_t field_in_row_ = 0;
  std::size_t rows_ = 0;
  std::size_t line_ = 1;
  std::size_t last_row_line_ = 1;
  bool failed_ = false;
  std::string error_;
};

extern "C" void on_field(void* data, std::size_t length, void* parser) {
  static const char kEmpty = '\0';
  static_cast<Parser*>(parser)->field(data ? static_cast<const char*>(data) : &kEmpty, length);
}

extern "C" void on_row(int /*terminator*/, void* parser) {
  static_cast<Parser*>(parser)->row_end();
}

// Fields keep their blanks: nothing counts as padding around an unquoted field.
extern "C" int no_space(unsigned char) { return 0; }

struct CsvParserHandle {
  csv_parser parser{};
  CsvParserHandle() {
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_space_func(&parser, no_space);
  }
  ~CsvParserHandle() { csv_free(&parser); }
  CsvParserHandle(const CsvParserHandle&) = delete;
  CsvParserHandle& operator=(const CsvParserHandle&) = delete;
};

enum class Kind { Empty, Integer, Real, Bool, Text };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// Integer: optional sign, then "0" or digits without a leading zero, within 64 bits.
std::optional<std::int64_t> parse_integer(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  if (body.empty() || (body.size() > 1 && body.front() == '0')) return std::nullopt;
  if (!std::all_of(body.begin(), body.end(), is_digit)) return std::nullopt;
  std::int64_t value = 0;
  const char* first = s.data() + (s.front() == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// Real: optional sign, digits with a decimal point and/or an exponent; no leading zeros before
// further digits, no "nan" or "inf".
std::optional<double> parse_real(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t int_begin = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  const std::size_t int_digits = i - int_begin;
  if (int_digits > 1 && s[int_begin] == '0') return std::nullopt;
  std::size_t frac_digits = 0;
  bool point = false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    ++i;
    const std::size_t frac_begin = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    frac_digits = i - frac_begin;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  bool exponent = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exp_begin = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == exp_begin) return std::nullopt;
  }
  if (i != s.size() || (!point && !exponent)) return std::nullopt;
  double value = 0.0;
  const char* first = s.data() + (s.front() == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ptr != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::nullopt;  // keep such a text as text
  return value;
}

Kind classify(std::string_view cell) {
  if (cell.empty()) return Kind::Empty;
  if (equals_ignoring_case(cell, "true") || equals_ignoring_case(cell, "false")) return Kind::Bool;
  const char c = cell.front();
  if (!is_digit(c) && c != '-' && c != '+' && c != '.') return Kind::Text;
  if (parse_integer(cell)) return Kind::Integer;
  if (parse_real(cell)) return Kind::Real;
  return Kind::Text;
}

// Column c of the raw cells, typed by all of its cells.
Cells build_cells(const RawCells& raw, std::size_t width, std::size_t c, std::size_t rows) {
  const auto cell = [&](std::size_t r) { return raw.cell(r * width + c); };
  bool any_integer = false;
  bool any_real = false;
  bool any_bool = false;
  bool any_text = false;
  for (std::size_t r = 0; r < rows && !any_text; ++r) {
    switch (classify(cell(r))) {
      case Kind::Empty:
        break;
      case Kind::Integer:
        any_integer = true;
        break;
      case Kind::Real:
        any_real = true;
        break;
      case Kind::Bool:
        any_bool = true;
        break;
      case Kind::Text:
        any_text = true;
        break;
    }
  }
  const bool numeric = any_integer || any_real;
  const bool as_text = any_text || (any_bool && numeric);

  Cells cells(rows);
  std::string_view previous_text;
  Value previous_value;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string_view text = cell(r);
    if (text.empty()) continue;  // null
    if (as_text) {
      // Neighbouring rows often repeat a name or a date; skip the pool for those.
      if (previous_value.is_null() || text != previous_text) {
        previous_value = Value::text(text);
        previous_text = text;
      }
      cells[r] = previous_value;
    } else if (any_bool) {
      cells[r] = Value::boolean(equals_ignoring_case(text, "true"));
    } else if (any_real) {
      if (auto i = parse_integer(text)) {
        cells[r] = Value::real(static_cast<double>(*i));
      } else {
        cells[r] = Value::real(*parse_real(text));
      }
    } else {
      cells[r] = Value::integer(*parse_integer(text));
    }
  }
  return cells;
}

// Header names as read; duplicates told apart with ".1", ".2", empty names as "Unnamed: i".
std::vector<std::string> unique_names(std::vector<std::string> names) {
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) names[i] = "Unnamed: " + std::to_string(i);
    if (seen.insert(names[i]).second) continue;
    for (int n = 1;; ++n) {
      std::string candidate = names[i] + "." + std::to_string(n);
      if (seen.insert(candidate).second) {
        names[i] = std::move(candidate);
        break;
      }
    }
  }
  return names;
}

}  // namespace

Table parse_csv(std::string_view text, std::string_view source) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (const std::size_t bad = invalid_utf8_offset(text); bad != std::string_view::npos) {
    throw CsvError(std::string(source) + ", line " + std::to_string(line_of_offset(text, bad)) +
                   ": not valid UTF-8 text");
  }

  const auto newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  Parser parser(source, text.size(), newlines + 1);
  CsvParserHandle handle;
  // Fed one physical line at a time, so a failure can name its line. A line outside any quoted
  // field that holds no quote and no bare carriage return is split on its commas directly;
  // libcsv reads every other line, so all quoting stays its work.
  bool in_quotes = false;
  std::size_t line = 1;
  std::size_t pos = 0;
  while (pos < text.size() && !parser.failed()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view physical = text.substr(pos, end - pos);
    parser.set_line(line);
    std::string_view content = physical;
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    const std::size_t quotes =
        static_cast<std::size_t>(std::count(physical.begin(), physical.end(), '"'));
    if (!in_quotes && quotes == 0 && content.find('\r') == std::string_view::npos) {
      if (!content.empty()) {
        std::size_t start = 0;
        while (true) {
          const std::size_t comma = content.find(',', start);
          const std::size_t stop = comma == std::string_view::npos ? content.size() : comma;
          parser.field(content.data() + start, stop - start);
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        parser.row_end();
      }
    } else {
      if (csv_parse(&handle.parser, physical.data(), physical.size(), on_field, on_row, &parser) !=
          physical.size()) {
        parser.fail(csv_strerror(csv_error(&handle.parser)));
      }
      // Escaped quotes come in pairs, so an odd count opens or closes a quoted field.
      if (quotes % 2 == 1) in_quotes = !in_quotes;
    }
    pos = end;
    ++line;
  }
  if (!parser.failed() && csv_fini(&handle.parser, on_field, on_row, &parser) != 0) {
    parser.set_line(parser.last_row_line() + 1);
    parser.fail("unterminated quoted field");
  }
  if (parser.failed()) throw CsvError(parser.error());
  if (!parser.have_header()) throw CsvError(std::string(source) + ": no header row");

  const std::vector<std::string> names = unique_names(std::move(parser.header()));
  Table table;
  for (std::size_t c = 0; c < names.size(); ++c) {
    table.add_column(names[c], build_cells(parser.cells(), parser.width(), c, parser.rows()));
  }
  return table;
}

Table read_csv(const std::filesystem::path& path) {
  const std::string source = path.string();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) throw CsvError(source + ": is a directory");
  // A pipe, socket or device is never read: opening a pipe waits for a writer, a device may
  // never end.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw CsvError(source + ": is not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CsvError(source + ": cannot be opened for reading");
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    in.read(text.data(), size);
  }
  if (in.bad()) throw CsvError(source + ": read failed");
  return parse_csv(text, source);
}

}  // namespace corvanta
