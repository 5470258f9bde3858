#pragma once
// Thin RAII wrappers over the SQLite C API: a connection, a prepared statement and a
// transaction. Every return code is checked; a failure throws DatabaseError with SQLite's message.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/traced_error.h"
#include "table/column_texts.h"
#include "table/value.h"

namespace corvanta {

class DatabaseError : public TracedError {
 public:
  using TracedError::TracedError;
};

class Statement;

// An open database connection, used by one thread at a time (SQLite's own per-call locking is
// switched off). Closed by the destructor or by close(); movable, not copyable.
class Connection {
 public:
  // Opens the file for reading and writing, creating it when it is missing.
  explicit Connection(const std::filesystem::path& path);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[nodiscard]] bool is_open() const noexcept { return db_ != nullptr; }
  // Releases the connection now; later calls do nothing.
  void close() noexcept;

  [[nodiscard]] Statement prepare(std::string_view sql);
  // Prepares and runs one statement that returns no rows.
  void execute(std::string_view sql);
  // True when a table of that name exists.
  [[nodiscard]] bool has_table(std::string_view name);

  [[nodiscard]] sqlite3* handle() const;

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement. Parameters are numbered from 1, result columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The text must stay alive until the statement is reset or stepped to its end.
  void bind_text_static(int index, std::string_view text);
  void bind_text(int index, std::string_view text);
  void bind_int64(int index, std::int64_t value);
  void bind_double(int index, double value);
  void bind_null(int index);
  // By the value's type: truth values as 1 and 0, texts without a copy (interned texts live on).
  void bind_value(int index, const Value& value);

  // Advances to the next row; false once the statement is done.
  [[nodiscard]] bool step();
  // Runs a statement that returns no rows to its end.
  void run();
  // Ready for the next run with new bindings.
  void reset();

  [[nodiscard]] int column_count() const;
  [[nodiscard]] std::string column_name(int column) const;
  // Where a result column comes from when it is a column of a table: the database ("main" for
  // the file), the table and the column's name as the table declares it; all empty for an
  // expression.
  struct ColumnSource {
    std::string database;
    std::string table;
    std::string column;
  };
  [[nodiscard]] ColumnSource column_source(int column) const;
  // The cell of the current row, typed by what SQLite holds: INTEGER, REAL, TEXT (a BLOB reads
  // as a text of its bytes), NULL.
  [[nodiscard]] Value column_value(int column) const;
  // The same, with the column's texts interned through its own cache.
  [[nodiscard]] Value column_value(int column, ColumnTexts& texts) const;

 private:
  void check(int rc) const;
  [[nodiscard]] std::string_view column_bytes(int column) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace corvanta
