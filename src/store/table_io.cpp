#include "store/table_io.h"

#include <algorithm>
#include <cstddef>

namespace corvanta {
namespace {

Table read_rows(Statement& query) {
  const int count = query.column_count();
  std::vector<std::string> names;
  std::vector<Cells> columns(static_cast<std::size_t>(count));
  names.reserve(columns.size());
  for (int c = 0; c < count; ++c) names.push_back(query.column_name(c));
  std::vector<Value> recent(columns.size());
  while (query.step()) {
    for (int c = 0; c < count; ++c) {
      const auto i = static_cast<std::size_t>(c);
      recent[i] = query.column_value(c, recent[i]);
      columns[i].push_back(recent[i]);
    }
  }
  Table table;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    table.add_column(std::move(names[c]), std::move(columns[c]));
  }
  return table;
}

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

// Rows inserted by one run of a statement: several rows per run cost far less than one each.
constexpr std::size_t kRowsPerBatch = 64;

std::size_t rows_per_batch(Connection& db, std::size_t cols) {
  const int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t fit = limit > 0 ? static_cast<std::size_t>(limit) / cols : 1;
  return std::max<std::size_t>(1, std::min(kRowsPerBatch, fit));
}

// "INSERT INTO t VALUES (?, ?), (?, ?)" for `rows` rows of `cols` values.
std::string insert_sql(const std::string& quoted_table, std::size_t cols, std::size_t rows) {
  std::string row_values = "(";
  for (std::size_t c = 0; c < cols; ++c) row_values += c == 0 ? "?" : ", ?";
  row_values += ')';
  std::string sql = "INSERT INTO " + quoted_table + " VALUES ";
  for (std::size_t r = 0; r < rows; ++r) {
    if (r > 0) sql += ", ";
    sql += row_values;
  }
  return sql;
}

void insert_rows(Statement& insert, const std::vector<const Cells*>& columns, std::size_t first,
                 std::size_t count) {
  int index = 1;
  for (std::size_t r = first; r < first + count; ++r) {
    for (const Cells* column : columns) insert.bind_value(index++, (*column)[r]);
  }
  insert.run();
  insert.reset();
}

}  // namespace

std::string quote_identifier(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    throw DatabaseError("a name containing a NUL character cannot be stored");
  }
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

Table read_query(Connection& db, std::string_view sql) {
  Statement query = db.prepare(sql);
  return read_rows(query);
}

Table read_query(Connection& db, std::string_view sql, const std::vector<std::string>& params) {
  Statement query = db.prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) {
    query.bind_text(static_cast<int>(i + 1), params[i]);
  }
  return read_rows(query);
}

void write_table(Connection& db, std::string_view table_name, const Table& table) {
  if (table.cols() == 0) throw DatabaseError("a table without columns cannot be stored");
  const std::string name = quote_identifier(table_name);
  std::string create = "CREATE TABLE " + name + " (";
  for (std::size_t c = 0; c < table.cols(); ++c) {
    if (c > 0) create += ", ";
    create += quote_identifier(table.name(c));
    create += ' ';
    create += declared_type(table.column(c));
  }
  create += ')';
  db.execute(create);

  std::vector<const Cells*> columns;
  columns.reserve(table.cols());
  for (std::size_t c = 0; c < table.cols(); ++c) columns.push_back(&table.column(c));

  const std::size_t rows = table.rows();
  const std::size_t batch = rows_per_batch(db, table.cols());
  std::size_t row = 0;
  if (batch > 1 && rows >= batch) {
    Statement insert_batch = db.prepare(insert_sql(name, table.cols(), batch));
    for (; row + batch <= rows; row += batch) insert_rows(insert_batch, columns, row, batch);
  }
  if (row < rows) {
    Statement insert_one = db.prepare(insert_sql(name, table.cols(), 1));
    for (; row < rows; ++row) insert_rows(insert_one, columns, row, 1);
  }
}

}  // namespace corvanta
