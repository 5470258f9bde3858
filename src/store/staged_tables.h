#pragma once
// Large tables written into the database file several times faster than row by row.
//
// Binding and encoding each row is most of what inserting costs, and one connection does it on
// one thread. Here worker threads encode row ranges side by side into databases of their own in
// memory; those are attached to the file's connection, and SQLite's row transfer
// (INSERT INTO ... SELECT * from a table of the same columns) copies the encoded rows into the
// file as they are, in order. What is stored is what write_table stores: the same statement
// creates the table, and every row holds the same record.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/concurrent.h"
#include "store/connection.h"
#include "table/table.h"

namespace corvanta {

class StagedTables {
 public:
  // Encodes the rows of each table, in ranges of at least `rows_per_part` rows, on worker
  // threads, and attaches the results to `db`. A table of fewer rows, one beyond the databases
  // that `db` can attach, or a lone part is not staged: write() then inserts it row by row. The
  // tables must stay alive and unchanged until the last write().
  StagedTables(Connection& db, std::vector<const Table*> tables,
               std::size_t rows_per_part = ROWS_WORTH_THREADS);
  // Detaches the staged rows. SQLite keeps an attached database that a transaction has read
  // until that transaction ends, so this object must outlive the transaction of its writes.
  ~StagedTables();
  StagedTables(const StagedTables&) = delete;
  StagedTables& operator=(const StagedTables&) = delete;

  // write_table(db, table_name, table i), from the staged rows. Runs inside the caller's
  // transaction when there is one.
  void write(std::size_t i, std::string_view table_name);

 private:
  struct Staged {
    const Table* table = nullptr;
    std::string definitions;           // the columns of the CREATE TABLE statement
    std::vector<std::string> schemas;  // the attached parts, in row order
  };

  void detach_all() noexcept;

  Connection& db_;
  std::vector<Staged> staged_;
  std::vector<std::string> attached_;
};

}  // namespace corvanta
