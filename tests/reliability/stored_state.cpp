/*
 * Reads and changes SQLite files through connections that last for one call. Queries run by
 * prepared statement go through rows_of, which turns each cell into text, while execute_sql hands
 * its text to sqlite3_exec and returns no rows. read_stored_state gathers several such queries
 * over one connection and turns a failure into an empty result, whereas query_rows and execute_sql
 * throw. file_bytes goes round SQLite and reads the raw file.
 */
#include "reliability/stored_state.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace corvanta::testing {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

std::string text_at(sqlite3_stmt* stmt, int column) {
  // SQLite gives a null pointer for NULL, which std::string must not be built from, so NULL and
  // the empty text look the same to callers.
  const auto* text = sqlite3_column_text(stmt, column);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// Every row of `sql`, each as its columns' texts; throws when the query fails.
std::vector<std::vector<std::string>> rows_of(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  // Owned before the first step, so a throw below still finalizes the statement, and does so
  // before the caller's connection closes.
  const std::unique_ptr<sqlite3_stmt, Finalize> stmt(raw);
  std::vector<std::vector<std::string>> rows;
  int rc = 0;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(raw); ++c) row.push_back(text_at(raw, c));
    rows.push_back(std::move(row));
  }
  // The loop ends on an error as well as on the last row. Without this check a query that broke
  // off halfway would pass for a complete, shorter result.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return rows;
}

Db open_db(const std::filesystem::path& db_file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(db_file.c_str(), &raw, flags, nullptr);
  // Owned before rc is checked, because SQLite usually hands out a handle even when opening fails,
  // and that one must be closed too.
  Db db(raw);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + db_file.string());
  return db;
}

}  // namespace

bool StoredState::has_table(const std::string& name) const {
  return std::find(tables.begin(), tables.end(), name) != tables.end();
}

long long StoredState::rows(const std::string& table) const {
  const auto it = row_counts.find(table);
  // -1 tells a table that is not there from one with 0 rows.
  return it == row_counts.end() ? -1 : it->second;
}

std::optional<StoredState> read_stored_state(const std::filesystem::path& db_file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(db_file, ec)) return std::nullopt;
  try {
    const Db db = open_db(db_file, SQLITE_OPEN_READONLY);
    StoredState state;
    for (const auto& row :
         rows_of(db.get(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
      state.tables.push_back(row[0]);
      state.row_counts[row[0]] =
          std::stoll(rows_of(db.get(), "SELECT COUNT(*) FROM \"" + row[0] + "\"")[0][0]);
    }
    if (state.has_table("category_overrides")) {
      for (const auto& row : rows_of(db.get(),
                                     "SELECT customer_id, contract_id, month, category FROM "
                                     "category_overrides")) {
        // Customer 1001, contract 5001 and month 2025-01 give the key "1001|5001|2025-01"; the
        // indices follow the column order of the SELECT.
        state.overrides[row[0] + "|" + row[1] + "|" + row[2]] = row[3];
      }
    }
    if (state.has_table("ledger_assignments")) {
      for (const auto& row : rows_of(db.get(),
                                     "SELECT reference_no, customer_id, contract_id, "
                                     "contract_name FROM ledger_assignments")) {
        state.assignments[row[0] + "|" + row[1]] = row[2] + "|" + row[3];
      }
    }
    // A sound file gives the single row "ok"; of several reported problems only the first is kept.
    state.integrity = rows_of(db.get(), "PRAGMA integrity_check")[0][0];
    return state;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> query_rows(const std::filesystem::path& db_file,
                                                 const std::string& sql) {
  const Db db = open_db(db_file, SQLITE_OPEN_READONLY);
  return rows_of(db.get(), sql);
}

void execute_sql(const std::filesystem::path& db_file, const std::string& sql) {
  // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
  const Db db = open_db(db_file, SQLITE_OPEN_READWRITE);
  char* message = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied first, since the message belongs to SQLite and is gone after sqlite3_free.
    const std::string text = message != nullptr ? message : "failed";
    sqlite3_free(message);
    throw std::runtime_error(text);
  }
}

}  // namespace corvanta::testing
