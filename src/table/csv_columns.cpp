/*
 * Turns raw CSV cells, laid out row after row, into typed columns in two passes. column_kinds
 * classifies cells and records per column which kinds occur; merge combines such records from
 * separate stretches of rows. make_cells then picks one type per column from them and converts
 * each cell to it. The kinds given to make_cells must cover every row it converts, because it
 * parses numbers without checking again that they parse.
 */
#include "table/csv_columns.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "table/column_texts.h"

namespace corvanta::csv {
namespace {

enum class Kind { Empty, Integer, Real, Bool, Text };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII letters of `a` are folded, so `b` must already be in lower case.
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
  // A leading zero marks a code rather than a number: "007" stays text, while "0" and "-0" are
  // integers.
  if (body.empty() || (body.size() > 1 && body.front() == '0')) return std::nullopt;
  if (!std::all_of(body.begin(), body.end(), is_digit)) return std::nullopt;
  std::int64_t value = 0;
  // std::from_chars accepts a minus sign but no plus, so a plus is stepped over here.
  const char* first = s.data() + (s.front() == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
  // Digits beyond 64 bits fail here. parse_real refuses them too, as they have neither point nor
  // exponent, so 9223372036854775808 makes its column text.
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
  // "0.5" passes with its single zero, "00.5" does not.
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
  // Digits on one side of the point are enough: "1." and ".5" are reals, "." is not.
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
  // Plain digits are left to parse_integer, so a caller that may meet both forms has to try both.
  if (i != s.size() || (!point && !exponent)) return std::nullopt;
  double value = 0.0;
  const char* first = s.data() + (s.front() == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ptr != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::nullopt;  // keep such a text as text
  return value;
}

// Truth words are tested before the first character, which would otherwise send them to Text. That
// character check spares ordinary words both number parsers.
Kind classify(std::string_view cell) {
  if (cell.empty()) return Kind::Empty;
  if (equals_ignoring_case(cell, "true") || equals_ignoring_case(cell, "false")) return Kind::Bool;
  const char c = cell.front();
  if (!is_digit(c) && c != '-' && c != '+' && c != '.') return Kind::Text;
  if (parse_integer(cell)) return Kind::Integer;
  if (parse_real(cell)) return Kind::Real;
  return Kind::Text;
}

// The type every cell of a column gets.
enum class ColumnType { Text, Truth, Real, Integer };

// Truth values mixed with numbers have no common type, so such a column keeps its cells as
// written: "true" and "1" both stay texts. A column with only empty cells comes out as Integer,
// which has no effect because make_cells turns those cells into nulls first.
ColumnType column_type(const ColumnKinds& kinds) {
  const bool numeric = kinds.integer || kinds.real;
  if (kinds.text || (kinds.truth && numeric)) return ColumnType::Text;
  if (kinds.truth) return ColumnType::Truth;
  if (kinds.real) return ColumnType::Real;
  return ColumnType::Integer;
}

}  // namespace

// The flags are only ever switched on, so stretches can be merged in any order with the same
// result.
void ColumnKinds::merge(const ColumnKinds& other) {
  integer = integer || other.integer;
  real = real || other.real;
  truth = truth || other.truth;
  text = text || other.text;
}

// Row by row, so the raw cells are read once, in order.
std::vector<ColumnKinds> column_kinds(const RawCells& raw, std::size_t width, std::size_t rows) {
  std::vector<ColumnKinds> kinds(width);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      ColumnKinds& column = kinds[c];
      // The other flags may stay incomplete from here on, which is harmless: column_type looks at
      // `text` first.
      if (column.text) continue;  // nothing can change it now
      switch (classify(raw.cell(r * width + c))) {
        case Kind::Empty:
          break;
        case Kind::Integer:
          column.integer = true;
          break;
        case Kind::Real:
          column.real = true;
          break;
        case Kind::Bool:
          column.truth = true;
          break;
        case Kind::Text:
          column.text = true;
          break;
      }
    }
  }
  return kinds;
}

// Each pointer in `columns` must lead to room for `rows` values, and `whole_columns` needs an
// entry for each of the `width` columns.
void make_cells(const RawCells& raw, std::size_t width, std::size_t rows,
                const std::vector<ColumnKinds>& whole_columns, const std::vector<Value*>& columns) {
  // Per column: its type, its own cache of the texts it repeats (names, dates, accounts), and the
  // cell above, which neighbouring rows often repeat and which is compared where it lies.
  struct ColumnState {
    ColumnType type = ColumnType::Text;
    ColumnTexts texts;
    // This view is kept from one row to the next, so the bytes behind raw.cell must stay in place
    // during the whole call.
    std::string_view previous_text;
    Value previous_value;
  };
  std::vector<ColumnState> state(width);
  for (std::size_t c = 0; c < width; ++c) state[c].type = column_type(whole_columns[c]);
  // Row by row, so the raw cells are read once, in order.
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      const std::string_view text = raw.cell(r * width + c);
      Value& out = columns[c][r];
      if (text.empty()) {
        out = Value::null();
        continue;
      }
      ColumnState& column = state[c];
      switch (column.type) {
        case ColumnType::Text:
          // A null previous_value means no text has been seen yet. Empty cells skip this code, so
          // "A", "", "A" looks up "A" once.
          if (column.previous_value.is_null() || text != column.previous_text) {
            column.previous_value = column.texts.text(text);
            column.previous_text = text;
          }
          out = column.previous_value;
          break;
        case ColumnType::Truth:
          out = Value::boolean(equals_ignoring_case(text, "true"));
          break;
        case ColumnType::Real:
          // A real column may hold whole numbers, which parse_real rejects: with "3" and "2.5" in
          // it, "3" is parsed here and stored as 3.0.
          if (auto i = parse_integer(text)) {
            out = Value::real(static_cast<double>(*i));
          } else {
            out = Value::real(*parse_real(text));
          }
          break;
        case ColumnType::Integer:
          // The dereference relies on the column's kinds: Integer is chosen only when no text,
          // truth value or real was recorded, so each non-empty cell has already parsed as an
          // integer.
          out = Value::integer(*parse_integer(text));
          break;
      }
    }
  }
}

}  // namespace corvanta::csv
