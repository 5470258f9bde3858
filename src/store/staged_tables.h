#pragma once
// Large tables written into the database file several times faster than row by row.
//
// Binding and encoding each row is most of what inserting costs, and one connection does it on
// one thread. Here worker threads encode row ranges side by side into databases of their own in
// memory; each is attached to the file's connection as soon as it is ready, and SQLite's row
// transfer (INSERT INTO ... SELECT * from a table of the same columns) copies the encoded rows
// into the file as they are, in order, while later ranges are still being encoded. What is stored is what write_table stores: the same statement
// creates the table, and every row holds the same record.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/task_pool.h"
#include "store/connection.h"
#include "table/table.h"

namespace corvanta {

class StagedTables {
 public:
  // Starts encoding the rows of each table, in ranges of at least `rows_per_part` rows, on worker
  // threads; write() attaches the results to `db` as they are ready. A table of fewer rows, one
  // beyond the databases that `db` can attach, or a lone part is not staged: write() then inserts
  // it row by row. The tables must stay alive and unchanged until the last write().
  StagedTables(Connection& db, std::vector<const Table*> tables,
               std::size_t rows_per_part = ROWS_WORTH_THREADS);
  // Waits for encoders still running, then detaches the staged rows. SQLite keeps an attached
  // database that a transaction has read until that transaction ends, so this object must
  // outlive the transaction of its writes.
  ~StagedTables();
  StagedTables(const StagedTables&) = delete;
  StagedTables& operator=(const StagedTables&) = delete;

  // write_table(db, table_name, table i), from the staged rows. Runs inside the caller's
  // transaction when there is one.
  void write(std::size_t i, std::string_view table_name);

 private:
  struct SqliteFree {
    void operator()(unsigned char* p) const noexcept { sqlite3_free(p); }
  };
  // A staged database as its file's bytes.
  struct Image {
    std::unique_ptr<unsigned char, SqliteFree> bytes;
    sqlite3_int64 size = 0;
  };
  // Rows [first, last) of a table, being encoded on a thread of its own.
  struct Part {
    std::size_t first = 0;
    std::size_t last = 0;
    std::optional<Pending<Image>> image;  // none once attached
  };
  struct Staged {
    const Table* table = nullptr;
    std::string definitions;  // the columns of the CREATE TABLE statement
    std::vector<Part> parts;  // in row order
  };

  // Rows [first, last) of `table` in a database of their own, as its bytes.
  static Image encode(const Table& table, std::string_view definitions, std::size_t first,
                      std::size_t last, std::int64_t page_size);
  // Waits for the part's rows and attaches them; returns the schema they are attached as.
  std::string attach(Part& part);
  void detach_all() noexcept;

  Connection& db_;
  std::vector<Staged> staged_;
  std::vector<std::string> attached_;
};

}  // namespace corvanta
