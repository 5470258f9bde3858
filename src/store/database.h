#pragma once
// The database file and its first build from the input files.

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

// Another connection to the database file, for a reader on its own thread.
[[nodiscard]] Connection open_database();

// Trims each column name, lower-cases it and turns every blank into an underscore, in place.
// Throws TableError, leaving the names unchanged, when two names would become one.
Table& clean_headers(Table& df);

}  // namespace corvanta
