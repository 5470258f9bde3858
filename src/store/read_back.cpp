#include "store/read_back.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/task_pool.h"
#include "store/row_inserts.h"

namespace corvanta {
namespace {

// The cell a REAL column gives back for a stored cell.
Value real_read_back(const Value& cell) {
  if (cell.is_integer()) return Value::real(static_cast<double>(cell.as_integer()));
  if (cell.is_bool()) return Value::real(cell.as_bool() ? 1.0 : 0.0);
  if (!cell.is_real()) return cell;
  const double d = cell.as_real();
  if (std::isnan(d)) return Value::null();  // stored as NULL
  if (d == 0.0) return Value::real(0.0);    // a whole real is stored as an integer: no sign
  return cell;
}

// The cell an INTEGER column gives back for a stored cell.
Value integer_read_back(const Value& cell) {
  return cell.is_bool() ? Value::integer(cell.as_bool() ? 1 : 0) : cell;
}

// The cells read back, copied only from the first one that changes.
template <typename ReadBack>
void convert(const Cells& cells, ReadBack read_back, std::optional<Cells>& changed) {
  for (std::size_t r = 0; r < cells.size(); ++r) {
    const Value back = read_back(cells[r]);
    // Value equality would take -0.0 for 0.0: compare what is stored.
    if (!changed && std::memcmp(&back, &cells[r], sizeof back) == 0) continue;
    if (!changed) {
      changed.emplace();
      changed->reserve(cells.size());
      changed->assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(r));
    }
    changed->push_back(back);
  }
}

// Column `cells` as read back from a column declared `type`: the same cells when nothing
// changes, else the changed copy in `changed`; false when the form is not known.
bool read_back_cells(const Cells& cells, std::string_view type, std::optional<Cells>& changed) {
  if (type == "REAL") {
    convert(cells, real_read_back, changed);
  } else if (type == "INTEGER") {
    convert(cells, integer_read_back, changed);
  } else {
    for (const Value& cell : cells) {
      if (!cell.is_null() && !cell.is_text()) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Table> as_read_back(Connection& db, std::string_view select_sql,
                                  std::string_view table_name, const Table& written) {
  std::optional<Statement> query;
  try {
    query.emplace(db.prepare(select_sql));
  } catch (const DatabaseError&) {
    return std::nullopt;  // the read fails the same way, and says so
  }
  std::vector<std::size_t> sources;
  std::unordered_set<std::string> seen;
  for (int i = 0; i < query->column_count(); ++i) {
    const Statement::ColumnSource source = query->column_source(i);
    if (source.database != "main" || source.table != table_name) return std::nullopt;
    const std::optional<std::size_t> c = written.find(source.column);
    if (!c) return std::nullopt;
    // An alias or a repeated column would take renaming the written columns: read instead.
    if (query->column_name(i) != source.column || !seen.insert(source.column).second) {
      return std::nullopt;
    }
    sources.push_back(*c);
  }

  std::vector<std::optional<Cells>> changed(sources.size());
  std::vector<char> known(sources.size(), 0);
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    tasks.emplace_back([&, i] {
      const Cells& cells = written.column(sources[i]);
      known[i] = read_back_cells(cells, declared_type(cells), changed[i]) ? 1 : 0;
    });
  }
  run_side_by_side_if_large(written.rows(), tasks);

  Table read = written.select_columns(std::span<const std::size_t>(sources));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (known[i] == 0) return std::nullopt;
    if (changed[i]) read.set_column(read.name(i), std::move(*changed[i]));
  }
  return read;
}

}  // namespace corvanta
