#pragma once
// Tables in and out of SQLite: a query result as a Table, a Table as a new database table.

#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "table/table.h"

namespace corvanta {

// The result of one statement, columns named as the result names them, each cell typed by what
// SQLite returns for it. A result without rows keeps its columns.
[[nodiscard]] Table read_query(Connection& db, std::string_view sql);
// The same with text parameters bound to the "?" placeholders in order.
[[nodiscard]] Table read_query(Connection& db, std::string_view sql,
                               const std::vector<std::string>& params);

// The result of `select_sql`, a plain "SELECT <columns> FROM <table_name>" without clauses, read
// as `parts` ranges of rowids side by side, each range on a connection of its own to the same
// file, and joined in rowid order: the table read_query(db, select_sql) gives. Falls back to one
// read when the table is small, has no rowids (WITHOUT ROWID, a view), is hidden by a temporary
// table of its name or a column's name hides its rowid. Rowids may lie anywhere in 64 bits.
[[nodiscard]] Table read_table_in_parts(Connection& db, std::string_view select_sql,
                                        std::string_view table_name, int parts);

// Creates the table (failing when it exists) with one column per table column, in order, and
// inserts every row in order, with statements prepared once and reused for all rows. Declared
// types follow the cells: INTEGER for integers and truth values (stored as 1 and 0), REAL for
// reals or integers mixed with reals, TEXT for texts and for a column holding nothing but nulls.
// Runs inside the caller's transaction when there is one.
void write_table(Connection& db, std::string_view table_name, const Table& table);

// An SQL identifier in double quotes, embedded double quotes doubled.
[[nodiscard]] std::string quote_identifier(std::string_view name);

}  // namespace corvanta
