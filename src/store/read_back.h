#pragma once
// What a read of a table just written would give, made from the written table itself: after a
// first build the start-up reads back the very rows it has just stored.

#include <optional>
#include <string_view>

#include "store/connection.h"
#include "table/table.h"

namespace corvanta {

// What read_query(db, select_sql) gives for the table `table_name` that write_table (or
// StagedTables) has just stored from `written`, cell for cell and bit for bit, without reading
// it: the selected columns in query order, named as the result names them, each cell as the
// database gives it back, by the column's declared type (a truth value as the integer 1 or 0,
// in a REAL column every number as a real, -0.0 as 0.0 and NaN as null). `select_sql` must be a
// plain "SELECT <columns> FROM <table_name>", without clauses or expressions beyond column
// names. Empty when it does not compile, a result column is not a column of that table, two
// result columns share a name or one is named otherwise than its column, or a TEXT column holds a
// number or a truth value (which the database would turn into a text of its own making); the caller
// then reads.
[[nodiscard]] std::optional<Table> as_read_back(Connection& db, std::string_view select_sql,
                                                std::string_view table_name, const Table& written);

}  // namespace corvanta
