// Fuzz target for everything that reads the input files: the CSV reader with its type inference,
// read in one piece and in pieces side by side; the first build's way into SQLite and back, row
// by row and staged, and the rows it offers in place of reading them back; the lenient
// date-to-month and amount parsers over cells made from the input; the text form of reals
// decoded from the input bytes, which must read back as the same double, and integers decoded
// from them, which must read back as the same integer.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analytics/months.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/read_back.h"
#include "store/staged_tables.h"
#include "store/table_io.h"
#include "table/csv_reader.h"
#include "table/table.h"
#include "table/value.h"

namespace {

using corvanta::Cells;
using corvanta::Table;
using corvanta::Value;

// A broken invariant is a finding: say which, and abort so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM" with a month from 01 to 12.
bool is_month_label(std::string_view s) {
  if (s.size() != 7 || s[4] != '-') return false;
  for (std::size_t i : {0U, 1U, 2U, 3U, 5U, 6U}) {
    if (!is_digit(s[i])) return false;
  }
  const int month = (s[5] - '0') * 10 + (s[6] - '0');
  return month >= 1 && month <= 12;
}

void check_months(const Cells& cells) {
  const Cells months = corvanta::month_labels(cells);
  check(months.size() == cells.size(), "month_labels keeps the length");
  for (std::size_t r = 0; r < months.size(); ++r) {
    if (months[r].is_null()) continue;
    check(months[r].is_text() && is_month_label(months[r].as_text()), "month label shape",
          months[r].is_text() ? months[r].as_text() : "not a text");
    check(!cells[r].is_null(), "a null date gives no month");
  }
}

void check_amounts(const Cells& cells) {
  const std::vector<double> amounts = corvanta::parse_amounts(cells);
  check(amounts.size() == cells.size(), "parse_amounts keeps the length");
  for (double a : amounts) check(std::isfinite(a), "amounts are finite");
}

// One inferred type per column, every column as long as the table, names unique and non-empty.
void check_table_shape(const Table& table) {
  std::unordered_set<std::string> names;
  for (std::size_t c = 0; c < table.cols(); ++c) {
    check(!table.name(c).empty(), "column names are not empty");
    check(names.insert(table.name(c)).second, "column names are unique", table.name(c));
    const Cells& cells = table.column(c);
    check(cells.size() == table.rows(), "columns are as long as the table");
    bool typed = false;
    Value::Type type = Value::Type::Null;
    for (const Value& v : cells) {
      if (v.is_null()) continue;
      if (!typed) {
        type = v.type();
        typed = true;
      }
      check(v.type() == type, "one type per column", table.name(c));
    }
  }
}

// A number the reader typed from the file reads as the same amount when it arrives as text, as
// it does when one text in its column makes the whole column text.
void check_amounts_agree_with_reader(const Table& table) {
  for (std::size_t c = 0; c < table.cols(); ++c) {
    const Cells& typed = table.column(c);
    Cells texts;
    texts.reserve(typed.size());
    for (const Value& v : typed) {
      if (!v.is_null() && !v.is_number()) break;
      texts.push_back(corvanta::text_form(v));
    }
    if (texts.size() != typed.size()) continue;
    const std::vector<double> from_typed = corvanta::parse_amounts(typed);
    const std::vector<double> from_texts = corvanta::parse_amounts(texts);
    for (std::size_t r = 0; r < typed.size(); ++r) {
      check(from_typed[r] == from_texts[r], "typed and text amounts agree",
            texts[r].is_null() ? "" : texts[r].as_text());
    }
  }
}

// A plain reading of the file, byte by byte, by the rules the reader documents: a field is quoted
// only from its first character, a doubled quote inside quotes is one quote, nothing may follow a
// closing quote but a comma or a line end, CR, LF and CRLF end a row, lines with nothing on them
// are skipped. Returns the rows of raw field texts, or none where the file is malformed.
std::optional<std::vector<std::vector<std::string>>> reference_rows(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool row_begun = false;
  bool in_quotes = false;
  bool after_quote = false;
  bool field_has_text = false;
  const auto end_field = [&] {
    row.push_back(std::move(field));
    field.clear();
    after_quote = false;
    field_has_text = false;
  };
  const auto end_row = [&] {
    end_field();
    rows.push_back(std::move(row));
    row.clear();
    row_begun = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      if (c != '"') {
        field.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else {
        in_quotes = false;
        after_quote = true;
      }
      continue;
    }
    const bool line_end = c == '\r' || c == '\n';
    if (line_end) {
      if (row_begun) end_row();
      continue;
    }
    row_begun = true;
    if (c == ',') {
      end_field();
    } else if (after_quote) {
      return std::nullopt;  // text after a closing quote
    } else if (c == '"') {
      if (field_has_text) return std::nullopt;  // a quote inside an unquoted field
      in_quotes = true;
      field_has_text = true;
    } else {
      field.push_back(c);
      field_has_text = true;
    }
  }
  if (in_quotes) return std::nullopt;
  if (row_begun) end_row();
  return rows;
}

bool equals_lower(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != lower[i]) return false;
  }
  return true;
}

// The typed cell stands for the raw text: null for the empty field, else the same text, the same
// number or the same truth value.
bool cell_stands_for(const Value& cell, const std::string& raw) {
  if (raw.empty()) return cell.is_null();
  switch (cell.type()) {
    case Value::Type::Text:
      return cell.as_text() == raw;
    case Value::Type::Bool:
      return equals_lower(raw, cell.as_bool() ? "true" : "false");
    case Value::Type::Integer:
    case Value::Type::Real: {
      const std::string_view digits =
          raw.front() == '+' ? std::string_view(raw).substr(1) : std::string_view(raw);
      double d = 0.0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
      return ec == std::errc() && end == digits.data() + digits.size() && d == cell.to_double();
    }
    case Value::Type::Null:
      return false;
  }
  return false;
}

// The reader against the plain reading: the same verdict, the same rows and cells.
void check_against_reference(std::string_view text, const Table* table) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto rows = reference_rows(text);
  bool well_formed = rows.has_value() && !rows->empty();
  if (well_formed) {
    for (const auto& row : *rows) well_formed = well_formed && row.size() <= rows->front().size();
  }
  if (table == nullptr) {
    check(!well_formed, "a well-formed file reads");
    return;
  }
  check(well_formed, "a malformed file fails");
  const std::vector<std::string>& header = rows->front();
  check(table->cols() == header.size(), "one column per header field");
  check(table->rows() == rows->size() - 1, "one row per data line");
  // Names as written when they are all there and all different; otherwise the reader makes
  // them so, in a way of its own (checked by the table shape).
  const std::unordered_set<std::string> distinct(header.begin(), header.end());
  const bool names_as_written = distinct.size() == header.size() && !distinct.contains("");
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (names_as_written) check(table->name(c) == header[c], "header names as written", header[c]);
    for (std::size_t r = 1; r < rows->size(); ++r) {
      const std::vector<std::string>& row = (*rows)[r];
      const std::string raw = c < row.size() ? row[c] : std::string();
      check(cell_stands_for(table->at(r - 1, c), raw), "cells as written", raw);
    }
  }
}

// The cell as the first build stores it and the fixed queries read it back: truth values as 1
// and 0, everything else as it was.
Value as_stored(const Value& v) { return v.is_bool() ? Value::integer(v.as_bool() ? 1 : 0) : v; }

bool same_stored_cell(const Value& read, const Value& written) {
  const Value expected = as_stored(written);
  // A whole real comes back as that real; -0.0 may come back as 0.0.
  if (expected.is_real()) return read.is_real() && read.as_real() == expected.as_real();
  return read == expected;
}

// SQLite's own limits, which the build reports as its failure: more columns than a table may
// have, or a name cut short by a NUL byte.
bool beyond_sqlite_limits(const Table& table) {
  if (table.cols() > 2000) return true;
  for (const std::string& name : table.names()) {
    if (name.find('\0') != std::string::npos) return true;
  }
  return false;
}

// The same table staged side by side, in about three parts, is stored with the same declared
// types and reads back the same.
void check_staged_write(corvanta::Connection& db, const Table& table, const Table& back) {
  {
    corvanta::StagedTables staged(db, {&table}, std::max<std::size_t>(1, table.rows() / 3));
    staged.write(0, "staged");
  }
  const Table staged_back = corvanta::read_query(db, "SELECT * FROM \"staged\"");
  check(staged_back == back, "staged rows read back as rows written one by one");
  const Table types =
      corvanta::read_query(db,
                           "SELECT a.type = b.type FROM pragma_table_info('ledger') AS a "
                           "JOIN pragma_table_info('staged') AS b USING (cid)");
  for (const Value& same : types.column(0)) check(same == Value::integer(1), "staged types");
}

// What the build offers the start-up in place of reading it back is the read, bit for bit.
void check_read_back_offered(corvanta::Connection& db, const Table& table, const Table& back) {
  std::string select = "SELECT ";
  for (std::size_t c = 0; c < table.cols(); ++c) {
    select += (c == 0 ? "" : ", ") + corvanta::quote_identifier(table.name(c));
  }
  const auto offered = corvanta::as_read_back(db, select + " FROM \"ledger\"", "ledger", table);
  check(offered.has_value(), "a written input table is offered as read");
  check(*offered == back, "the offered rows are the read rows");
  for (std::size_t c = 0; c < back.cols(); ++c) {
    for (std::size_t r = 0; r < back.rows(); ++r) {
      const Value& a = offered->at(r, c);
      const Value& b = back.at(r, c);
      check(!a.is_real() || std::signbit(a.as_real()) == std::signbit(b.as_real()),
            "offered reals keep the read's sign", back.name(c));
    }
  }
}

// The first build's path: clean headers, write the table, read it back whole.
void check_store_round_trip(Table table) {
  try {
    corvanta::clean_headers(table);
  } catch (const corvanta::TableError&) {
    return;  // two names that clean to one: the build reports it
  }
  if (table.cols() == 0) return;
  corvanta::Connection db(":memory:");
  try {
    corvanta::write_table(db, "ledger", table);
  } catch (const corvanta::DatabaseError& e) {
    check(beyond_sqlite_limits(table), "the build stores the table", e.what());
    return;
  }
  const Table back = corvanta::read_query(db, "SELECT * FROM \"ledger\"");
  check(back.names() == table.names(), "stored column names read back");
  check(back.rows() == table.rows(), "stored rows read back");
  for (std::size_t c = 0; c < table.cols(); ++c) {
    for (std::size_t r = 0; r < table.rows(); ++r) {
      check(same_stored_cell(back.at(r, c), table.at(r, c)), "stored cells read back",
            table.name(c));
    }
  }
  check_staged_write(db, table, back);
  check_read_back_offered(db, table, back);
}

// Well-formed UTF-8 by the table of the Unicode standard (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b < 0x80) {
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (byte(i + k) < lo || byte(i + k) > hi) return false;
    }
    i += length;
  }
  return true;
}

// Read in pieces side by side, the file reads as it does in one: the same table, or the same
// failure message with the same line.
void check_pieces_agree(std::string_view text, const Table* table, std::string_view failure) {
  for (const std::size_t pieces : {2U, 3U, 7U}) {
    try {
      const Table cut = corvanta::parse_csv(text, "fuzz.csv", pieces);
      check(table != nullptr, "a file that fails in one piece fails in pieces");
      check(cut == *table, "pieces read the same table");
    } catch (const corvanta::CsvError& e) {
      check(table == nullptr, "a file that reads in one piece reads in pieces", e.what());
      check(failure == e.what(), "pieces fail with the same message", e.what());
    }
  }
}

void fuzz_csv(std::string_view text) {
  Table table;
  const bool utf8 = valid_utf8(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
  try {
    table = corvanta::parse_csv(text, "fuzz.csv", 1);
  } catch (const corvanta::CsvError& e) {
    check(std::strlen(e.what()) > 0, "a CSV failure says why");
    check_pieces_agree(text, nullptr, e.what());
    if (utf8) check_against_reference(text, nullptr);
    return;
  }
  check_pieces_agree(text, &table, {});
  check(utf8, "only UTF-8 text reads");
  check_against_reference(text, &table);
  check_table_shape(table);
  for (std::size_t c = 0; c < table.cols(); ++c) {
    check_months(table.column(c));
    check_amounts(table.column(c));
  }
  check_amounts_agree_with_reader(table);
  check_store_round_trip(table);
}

// Every line of the input, as the text cell a database column of texts would give.
void fuzz_cells(std::string_view text) {
  Cells lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    lines.push_back(line.empty() ? Value::null() : Value::text(line));
    start = end + 1;
  }
  check_months(lines);
  check_amounts(lines);
}

// Reals decoded from the bytes: their text has a decimal point or an exponent (or names a
// non-finite value) and reads back bit for bit; finite ones read back as amounts and through
// the CSV reader as the same real.
void fuzz_reals(const std::uint8_t* data, std::size_t size) {
  std::string column = "x\n";
  std::vector<double> finite;
  for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
    double d = 0.0;
    std::memcpy(&d, data + at, sizeof d);
    const std::string text = corvanta::real_to_text(d);
    const Value cell = Value::real(d);
    const double stored = cell.as_real();
    check(cell.is_real() && (std::isnan(d) ? std::isnan(stored)
                                           : std::memcmp(&stored, &d, sizeof d) == 0),
          "a real cell holds its double", text);
    const Value form = corvanta::text_form(cell);
    check(form.is_text() && form.as_text() == text, "text_form of a real is real_to_text", text);
    if (std::isnan(d)) {
      check(text == "nan", "nan reads nan", text);
      continue;
    }
    if (std::isinf(d)) {
      check(text == (d > 0 ? "inf" : "-inf"), "infinity reads inf", text);
      continue;
    }
    check(text.find_first_of(".e") != std::string::npos, "a real has a point or an exponent", text);
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    check(ec == std::errc() && end == text.data() + text.size(), "real text parses", text);
    check(std::memcmp(&back, &d, sizeof d) == 0, "real text reads back bit for bit", text);

    const std::vector<double> amount = corvanta::parse_amounts({Value::text(text)});
    check(amount.front() == d, "real text reads back as an amount", text);
    column.append(text).push_back('\n');
    finite.push_back(d);
  }
  if (finite.empty()) return;
  // Written one per line, the texts read back as a column of those reals.
  const Table read = corvanta::parse_csv(column, "reals.csv");
  check(read.rows() == finite.size(), "every real text is a row");
  for (std::size_t r = 0; r < finite.size(); ++r) {
    check(read.at(r, 0).is_real() && read.at(r, 0).as_real() == finite[r],
          "real text reads back through the CSV reader", corvanta::real_to_text(finite[r]));
  }
}

// Integers decoded from the bytes, inside and outside what a cell holds inline: each reads back
// from its cell, equals a cell made again from it, and its digits read back through the CSV
// reader as the same integer.
void fuzz_integers(const std::uint8_t* data, std::size_t size) {
  std::string column = "x\n";
  std::vector<Value> cells;
  for (std::size_t at = 0; at + sizeof(std::int64_t) <= size; at += sizeof(std::int64_t)) {
    std::int64_t i = 0;
    std::memcpy(&i, data + at, sizeof i);
    const Value cell = Value::integer(i);
    const std::string digits = corvanta::text_form_string(cell);
    check(cell.is_integer() && cell.as_integer() == i, "an integer cell holds its integer", digits);
    check(cell == Value::integer(i) && corvanta::same_key(cell, Value::integer(i)),
          "equal integers are equal cells", digits);
    column.append(digits).push_back('\n');
    cells.push_back(cell);
  }
  if (cells.empty()) return;
  const Table read = corvanta::parse_csv(column, "integers.csv");
  check(read.rows() == cells.size(), "every integer text is a row");
  for (std::size_t r = 0; r < cells.size(); ++r) {
    check(read.at(r, 0) == cells[r], "integer text reads back through the CSV reader",
          corvanta::text_form_string(cells[r]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_csv(text);
  fuzz_cells(text);
  fuzz_reals(data, size);
  fuzz_integers(data, size);
  return 0;
}
