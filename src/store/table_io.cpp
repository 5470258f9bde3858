#include "store/table_io.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/task_pool.h"
#include "store/row_inserts.h"

namespace corvanta {
namespace {

// Names are taken before the first step, so a result without rows still yields its columns. Each
// column has its own ColumnTexts, so texts repeated down a column are found among that column's
// own.
Table read_rows(Statement& query) {
  const int count = query.column_count();
  std::vector<std::string> names;
  std::vector<Cells> columns(static_cast<std::size_t>(count));
  names.reserve(columns.size());
  for (int c = 0; c < count; ++c) names.push_back(query.column_name(c));
  std::vector<ColumnTexts> texts(columns.size());
  while (query.step()) {
    for (int c = 0; c < count; ++c) {
      const auto i = static_cast<std::size_t>(c);
      columns[i].push_back(query.column_value(c, texts[i]));
    }
  }
  Table table;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    table.add_column(std::move(names[c]), std::move(columns[c]));
  }
  return table;
}

struct RowidRange {
  std::int64_t first;
  std::int64_t last;
};

// True when the name stands for one ordinary table of the file that has rowids: a table WITHOUT
// ROWID or a view has none to split on, and a temporary table of the name, which hides the
// stored one, is not seen by the parts' own connections.
bool is_table_with_rowids(Connection& db, std::string_view table_name) {
  Statement kind =
      db.prepare("SELECT schema = 'main' AND type = 'table' AND wr = 0 FROM pragma_table_list(?)");
  kind.bind_text(1, table_name);
  if (!kind.step()) return false;
  const Value splittable = kind.column_value(0);
  return splittable.is_integer() && splittable.as_integer() == 1 && !kind.step();
}

// The smallest and largest rowid of the table, or none when it is empty, has no rowids of its
// own or a column named _rowid_ hides them.
std::optional<RowidRange> rowid_range(Connection& db, std::string_view table_name) {
  if (!is_table_with_rowids(db, table_name)) return std::nullopt;
  Statement shadowed =
      db.prepare("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = '_rowid_'");
  shadowed.bind_text(1, table_name);
  if (shadowed.step()) return std::nullopt;
  Statement bounds =
      db.prepare("SELECT min(_rowid_), max(_rowid_) FROM " + quote_identifier(table_name));
  if (!bounds.step()) return std::nullopt;
  const Value first = bounds.column_value(0);
  const Value last = bounds.column_value(1);
  if (!first.is_integer() || !last.is_integer()) return std::nullopt;
  return RowidRange{first.as_integer(), last.as_integer()};
}

// How far the last rowid lies past the first. Unsigned: the span of 64-bit rowids may not fit a
// signed value.
std::uint64_t span_of(const RowidRange& range) {
  return static_cast<std::uint64_t>(range.last) - static_cast<std::uint64_t>(range.first);
}

// At most `parts` (two or more) consecutive ranges of about equal width that cover `range` once,
// in order. The offsets from the first rowid never pass the span, so nothing wraps.
std::vector<RowidRange> split(const RowidRange& range, int parts) {
  const std::uint64_t span = span_of(range);
  const std::uint64_t width = span / static_cast<std::uint64_t>(parts) + 1;
  const auto at = [&range](std::uint64_t offset) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(range.first) + offset);
  };
  std::vector<RowidRange> out;
  for (std::uint64_t from = 0;; from += width) {
    const std::uint64_t to = span - from < width ? span : from + width - 1;
    out.push_back({at(from), at(to)});
    if (to == span) return out;
  }
}

// The parts' rows one after another.
Table joined(const std::vector<Table>& parts) {
  // `parts` must not be empty, and all of them must come from the same SELECT: names and column
  // count are taken from the first alone. A part without rows still has its columns and adds
  // nothing.
  const Table& whole = parts.front();
  std::size_t rows = 0;
  for (const Table& part : parts) rows += part.rows();
  Table out;
  for (std::size_t c = 0; c < whole.cols(); ++c) {
    Cells cells;
    cells.reserve(rows);
    for (const Table& part : parts) {
      const Cells& piece = part.column(c);
      cells.insert(cells.end(), piece.begin(), piece.end());
    }
    out.add_column(whole.name(c), std::move(cells));
  }
  return out;
}

}  // namespace

std::string quote_identifier(std::string_view name) {
  // SQLite reads SQL text only up to the first NUL, so such a name would cut the statement short.
  // A double quote is doubled instead: a"b becomes "a""b".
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
    // SQLite numbers parameters from 1, the vector from 0.
    query.bind_text(static_cast<int>(i + 1), params[i]);
  }
  return read_rows(query);
}

Table read_table_in_parts(Connection& db, std::string_view select_sql, std::string_view table_name,
                          int parts) {
  const std::optional<RowidRange> range = parts < 2 ? std::nullopt : rowid_range(db, table_name);
  if (!range || span_of(*range) < ROWS_WORTH_THREADS) return read_query(db, select_sql);
  const char* const file_name = sqlite3_db_filename(db.handle(), "main");
  if (file_name == nullptr || *file_name == '\0') return read_query(db, select_sql);  // in memory
  const std::filesystem::path file = file_name;
  const std::string part_sql = std::string(select_sql) + " WHERE _rowid_ BETWEEN ? AND ?";
  const std::vector<RowidRange> ranges = split(*range, parts);
  std::vector<Table> tables(ranges.size());
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    tasks.emplace_back([&db, &file, &part_sql, &table = tables[i], i, part = ranges[i]] {
      std::optional<Connection> own;
      if (i > 0) own.emplace(file);
      Statement query = (i > 0 ? *own : db).prepare(part_sql);
      query.bind_int64(1, part.first);
      query.bind_int64(2, part.last);
      table = read_rows(query);
    });
  }
  run_side_by_side(tasks);
  return joined(tables);
}

void write_table(Connection& db, std::string_view table_name, const Table& table) {
  // Besides having no valid CREATE TABLE, a table without columns would make the batch size in
  // insert_rows divide by zero.
  if (table.cols() == 0) throw DatabaseError("a table without columns cannot be stored");
  const std::string name = quote_identifier(table_name);
  db.execute(create_table_sql(name, column_definitions(table)));
  insert_rows(db, name, table, 0, table.rows());
}

}  // namespace corvanta
