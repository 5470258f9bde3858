/*
 * Builds the CREATE TABLE and INSERT statements for a Table and runs the inserts. Column types
 * come from scanning the cells, since each column gets a single declared type. insert_rows then
 * binds cells row by row, as many rows per run as the batch size allows, and finishes the
 * remainder with a one-row statement. Table names reach these functions already quoted and go into
 * the SQL as they stand.
 */
#include "store/row_inserts.h"

#include <algorithm>
#include <vector>

#include "store/table_io.h"

namespace corvanta {
namespace {

// Rows inserted by one run of a statement: several rows per run cost far less than one each.
constexpr std::size_t kRowsPerBatch = 64;

// A limit of -1 only asks for the current setting without changing it. `cols` must not be 0, as it
// divides the limit. With a limit of 999, 20 columns give 49 rows per batch, while 10 columns
// would allow 99 and are capped at 64.
std::size_t rows_per_batch(Connection& db, std::size_t cols) {
  const int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t fit = limit > 0 ? static_cast<std::size_t>(limit) / cols : 1;
  return std::max<std::size_t>(1, std::min(kRowsPerBatch, fit));
}

// "INSERT INTO t VALUES (?, ?), (?, ?)" for `rows` rows of `cols` values.
std::string insert_sql(std::string_view quoted_table, std::size_t cols, std::size_t rows) {
  std::string row_values = "(";
  for (std::size_t c = 0; c < cols; ++c) row_values += c == 0 ? "?" : ", ?";
  row_values += ')';
  std::string sql = "INSERT INTO " + std::string(quoted_table) + " VALUES ";
  for (std::size_t r = 0; r < rows; ++r) {
    if (r > 0) sql += ", ";
    sql += row_values;
  }
  return sql;
}

// `insert` must hold exactly count * columns.size() placeholders. Its parameters are numbered from
// 1 across the whole batch, so with 3 columns the second row starts at parameter 4.
void insert_batch(Statement& insert, const std::vector<const Cells*>& columns, std::size_t first,
                  std::size_t count) {
  // Interned texts lie all over memory: asking for the batch's texts at once lets their loads
  // overlap instead of each bind waiting for its own.
  if (count > 1) {
    for (const Cells* column : columns) {
      for (std::size_t r = first; r < first + count; ++r) {
        const Value& cell = (*column)[r];
        if (cell.is_text()) __builtin_prefetch(cell.text_handle());
      }
    }
  }
  int index = 1;
  for (std::size_t r = first; r < first + count; ++r) {
    for (const Cells* column : columns) insert.bind_value(index++, (*column)[r]);
  }
  insert.run();
  // SQLite refuses new bindings on a statement that has run until it is reset, so this readies it
  // for the next batch.
  insert.reset();
}

}  // namespace

// A text settles the type at once; anything else needs the full scan, because a later cell can
// still change the answer. Cells 1, 2.5 and null give REAL.
std::string_view declared_type(const Cells& cells) {
  bool any_real = false;
  bool any_integer = false;
  for (const Value& cell : cells) {
    switch (cell.type()) {
      case Value::Type::Text:
        return "TEXT";
      case Value::Type::Real:
        any_real = true;
        break;
      case Value::Type::Integer:
      case Value::Type::Bool:
        any_integer = true;
        break;
      case Value::Type::Null:
        break;
    }
  }
  if (any_real) return "REAL";
  if (any_integer) return "INTEGER";
  return "TEXT";  // nothing but nulls: no number to keep
}

std::string column_definitions(const Table& table) {
  std::string definitions = "(";
  for (std::size_t c = 0; c < table.cols(); ++c) {
    if (c > 0) definitions += ", ";
    definitions += quote_identifier(table.name(c));
    definitions += ' ';
    definitions += declared_type(table.column(c));
  }
  definitions += ')';
  return definitions;
}

std::string create_table_sql(std::string_view quoted_name, std::string_view definitions) {
  return "CREATE TABLE " + std::string(quoted_name) + " " + std::string(definitions);
}

// Requires first <= last, since the difference is unsigned; an empty range prepares nothing. With
// a batch of 64, 150 rows take two full runs and then 22 single-row runs.
void insert_rows(Connection& db, std::string_view quoted_name, const Table& table,
                 std::size_t first, std::size_t last) {
  std::vector<const Cells*> columns;
  columns.reserve(table.cols());
  for (std::size_t c = 0; c < table.cols(); ++c) columns.push_back(&table.column(c));

  const std::size_t batch = rows_per_batch(db, table.cols());
  std::size_t row = first;
  // The wide statement is prepared only if at least one full batch fits; with a batch of 1 the
  // loop below does everything.
  if (batch > 1 && last - first >= batch) {
    Statement insert = db.prepare(insert_sql(quoted_name, table.cols(), batch));
    for (; row + batch <= last; row += batch) insert_batch(insert, columns, row, batch);
  }
  if (row < last) {
    Statement insert_one = db.prepare(insert_sql(quoted_name, table.cols(), 1));
    for (; row < last; ++row) insert_batch(insert_one, columns, row, 1);
  }
}

}  // namespace corvanta
