#pragma once
// The database file and its first build from the input files.

#include <optional>
#include <string_view>

#include "store/connection.h"
#include "table/table.h"

namespace corvanta {

// Creates the data folder when needed, opens the database and, while the table `contracts` is
// missing, builds `ledger` and `contracts` from the input files in one transaction; independently
// loads the billing file while `contracts_billing` is missing. Failures of the build and of the
// billing load are reported on standard output and absorbed (nothing of a failed attempt stays);
// any other failure passes to the caller with the connection released. Returns the open
// connection with nothing pending.
[[nodiscard]] Connection init_database();

// The read queries of the three ingested tables, each a plain "SELECT <columns> FROM <table>"
// (see as_read_back); an empty one asks for nothing.
struct SourceQueries {
  std::string_view ledger;
  std::string_view contracts;
  std::string_view billing;
};

// The tables that one start has ingested, each in the form its query reads it back; none for a
// table that start did not write, whose load failed, or whose form the store could not tell.
struct IngestedRows {
  std::optional<Table> ledger;
  std::optional<Table> contracts;
  std::optional<Table> billing;
};

// The same as init_database(), telling besides in `ingested` what this call wrote, as `queries`
// would read it, so that a first start need not read back what it has just stored.
[[nodiscard]] Connection init_database(const SourceQueries& queries, IngestedRows& ingested);

// Another connection to the database file, for a reader on its own thread.
[[nodiscard]] Connection open_database();

// Trims each column name, lower-cases it and turns every blank into an underscore, in place.
// Throws TableError, leaving the names unchanged, when two names would become one.
Table& clean_headers(Table& df);

}  // namespace corvanta
