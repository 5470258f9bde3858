#pragma once
// Creating a table for a Table's columns and inserting its rows: what write_table does, in pieces
// that the staged writes share. Internal to the store.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/connection.h"
#include "table/table.h"

namespace corvanta {

// The type a column of these cells is declared with: INTEGER for integers and truth values, REAL
// for reals or integers mixed with reals, TEXT for texts and for nothing but nulls.
[[nodiscard]] std::string_view declared_type(const Cells& cells);

// "(...)" of a CREATE TABLE statement: one column per table column, in order, each named as a
// quoted identifier and declared by its cells (see write_table).
[[nodiscard]] std::string column_definitions(const Table& table);
// "CREATE TABLE <quoted_name> <definitions>".
[[nodiscard]] std::string create_table_sql(std::string_view quoted_name,
                                           std::string_view definitions);

// Inserts rows [first, last) of `table`, in order, into the existing table `quoted_name` of
// `db`, which has as many columns, with statements prepared once and reused for all rows.
void insert_rows(Connection& db, std::string_view quoted_name, const Table& table,
                 std::size_t first, std::size_t last);

}  // namespace corvanta
