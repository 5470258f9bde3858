/*
 * Wraps the SQLite C interface in owning types and turns failures to open, prepare, bind or step
 * into DatabaseError. A Connection owns the database handle and makes Statements from it; a
 * Statement is bound, stepped row by row, read by column and can be reset to run again. Statements
 * keep the raw handle and a Transaction refers to its Connection, so the Connection has to outlive
 * both. A Transaction that is not committed is rolled back when it goes out of scope.
 */
#include "store/connection.h"

#include <limits>
#include <optional>
#include <utility>

namespace corvanta {
namespace {

// Rides over another program's brief read or write of the file without a noticeable pause.
constexpr int kBusyTimeoutMs = 250;

// The handle's message is more precise but describes its latest call, so it is used only when its
// code matches rc; otherwise the general text for the code has to do.
std::string message_of(sqlite3* db, int rc) {
  if (db != nullptr && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// SQLite takes lengths as int and reads a negative one as "up to the terminating zero". A length
// of 3,000,000,000 bytes would turn negative in the conversion, so it is refused here.
int checked_length(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw DatabaseError("text too long for the database");
  }
  return static_cast<int>(text.size());
}

// The cell of a result column unless it holds a text (or a blob, read as one).
std::optional<Value> non_text_cell(sqlite3_stmt* stmt, int column) {
  // The type must be asked before the cell is read as text, because SQLite leaves it undefined
  // after such a conversion.
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return Value::integer(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return Value::real(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
      return Value::null();
    default:
      return std::nullopt;
  }
}

}  // namespace

Connection::Connection(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // A missing file is created. NOMUTEX drops SQLite's own locking of the connection, so two
  // threads must not use it at the same time.
  const int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // Copied before the close, since the text belongs to the handle.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);  // a failed open still hands back a handle to release
    throw DatabaseError(message + ": " + path.string());
  }
  // Set only after success. A constructor that throws runs no destructor, which is why the failed
  // handle is closed by hand above.
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test, assigning a connection to itself would close its handle.
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// The handle is cleared as it is closed, so a second call, or the destructor after an explicit
// close, does nothing.
void Connection::close() noexcept {
  // Every Statement is finalised by its own destructor, so close_v2 frees the handle at once.
  if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
}

// Every use of the connection goes through here, so a closed or moved-from one throws instead of
// passing a null handle to SQLite.
sqlite3* Connection::handle() const {
  if (db_ == nullptr) throw DatabaseError("the database connection is closed");
  return db_;
}

Statement Connection::prepare(std::string_view sql) { return Statement(handle(), sql); }

void Connection::execute(std::string_view sql) { prepare(sql).run(); }

// Only the existence of a row matters. Views do not count, as the type is part of the query.
bool Connection::has_table(std::string_view name) {
  Statement query = prepare("SELECT name FROM sqlite_master WHERE type='table' AND name=?");
  query.bind_text(1, name);
  return query.step();
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), checked_length(sql), &stmt_, &tail);
  if (rc != SQLITE_OK) throw DatabaseError(message_of(db_, rc));
  // SQL made up of blanks or comments prepares without an error but yields no statement.
  if (stmt_ == nullptr) throw DatabaseError("empty SQL statement");
}

// Finalising null has no effect, so a moved-from statement needs no special case.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) throw DatabaseError(message_of(db_, rc));
}

// SQLite keeps only the pointer, so the text must stay alive and unchanged until the parameter is
// bound anew or the statement is finalised.
void Statement::bind_text_static(int index, std::string_view text) {
  check(sqlite3_bind_text(stmt_, index, text.data(), checked_length(text), SQLITE_STATIC));
}

// SQLite makes its own copy, so the caller's text may go right after the call.
void Statement::bind_text(int index, std::string_view text) {
  check(sqlite3_bind_text(stmt_, index, text.data(), checked_length(text), SQLITE_TRANSIENT));
}

void Statement::bind_int64(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bind_double(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
}

void Statement::bind_null(int index) { check(sqlite3_bind_null(stmt_, index)); }

void Statement::bind_value(int index, const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      bind_null(index);
      return;
    case Value::Type::Integer:
      bind_int64(index, value.as_integer());
      return;
    case Value::Type::Real:
      bind_double(index, value.as_real());
      return;
    case Value::Type::Bool:
      // SQLite has no boolean type; the value is stored as 1 or 0 and reads back as an integer.
      bind_int64(index, value.as_bool() ? 1 : 0);
      return;
    case Value::Type::Text:
      // Bound without a copy, which relies on interned text living as long as the process.
      bind_text_static(index, value.as_text());
      return;
  }
}

// True means that a row is ready to be read until the next step or reset; false means that the
// statement has finished.
bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError(message_of(db_, rc));
}

// Steps to the end and discards any rows, since a statement may do its work over several steps.
void Statement::run() {
  while (step()) {
  }
}

// Bound parameters keep their values over a reset, so only those that change need binding again.
void Statement::reset() {
  // The error of a failed step was already thrown by step(); reset repeats it, so ignore it here.
  sqlite3_reset(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  if (name == nullptr) throw DatabaseError("out of memory reading a column name");
  return name;
}

Statement::ColumnSource Statement::column_source(int column) const {
  const char* database = sqlite3_column_database_name(stmt_, column);
  const char* table = sqlite3_column_table_name(stmt_, column);
  const char* origin = sqlite3_column_origin_name(stmt_, column);
  // A column computed by an expression has no source table, and SQLite gives null names for it;
  // the result is then an empty source.
  if (database == nullptr || table == nullptr || origin == nullptr) return {};
  return {database, table, origin};
}

// The view points into SQLite's memory and holds only until the statement is stepped, reset or
// finalised, so callers have to turn it into a Value first.
std::string_view Statement::column_bytes(int column) const {
  const auto* bytes = sqlite3_column_text(stmt_, column);
  // Asked after the text, because the conversion to UTF-8 can change the size.
  const int size = sqlite3_column_bytes(stmt_, column);
  if (bytes == nullptr && size > 0) throw DatabaseError("out of memory reading a cell");
  if (bytes == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

Value Statement::column_value(int column) const {
  if (const std::optional<Value> cell = non_text_cell(stmt_, column)) return *cell;
  return Value::text(column_bytes(column));
}

Value Statement::column_value(int column, ColumnTexts& texts) const {
  if (const std::optional<Value> cell = non_text_cell(stmt_, column)) return *cell;
  return texts.text(column_bytes(column));
}

// A plain BEGIN takes no lock on the file yet; that happens with the first read or write. If it
// throws, the destructor does not run and nothing is rolled back.
Transaction::Transaction(Connection& connection) : connection_(connection) {
  connection_.execute("BEGIN");
}

// Uses the C calls directly and ignores their results, because execute() could throw, and an
// exception leaving a destructor ends the program.
Transaction::~Transaction() {
  if (!open_) return;
  sqlite3* db = connection_.is_open() ? connection_.handle() : nullptr;
  // Some failures end the transaction themselves; only roll back what is still open.
  if (db != nullptr && sqlite3_get_autocommit(db) == 0) {
    sqlite3_stmt* rollback = nullptr;
    if (sqlite3_prepare_v2(db, "ROLLBACK", -1, &rollback, nullptr) == SQLITE_OK) {
      sqlite3_step(rollback);
    }
    sqlite3_finalize(rollback);
  }
}

void Transaction::commit() {
  connection_.execute("COMMIT");
  // Reached only when COMMIT succeeded. If it throws, the transaction still counts as open and the
  // destructor rolls it back.
  open_ = false;
}

}  // namespace corvanta
