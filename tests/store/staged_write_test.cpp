// Staged writes store what write_table stores, and the rows offered in place of a read back are
// the read, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "store/read_back.h"
#include "store/staged_tables.h"
#include "store_fixture.h"

namespace corvanta {
namespace {

// Every kind of cell the store writes, in columns as the CSV reader makes them (one type each,
// with nulls) and in columns that only other writers make (kinds mixed).
Table every_kind(std::size_t rows, unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  Cells ids, amounts, flags, names, nothing, boxed, mixed_real, mixed_text;
  for (std::size_t r = 0; r < rows; ++r) {
    const bool blank = pick(10) == 0;
    ids.push_back(blank ? Value::null() : Value::integer(pick(50'000) - 100));
    static const double kReals[] = {-0.0, 0.0, 2.5, -1e300, 1e18, 3.0, 0.1, std::nan("")};
    amounts.push_back(blank ? Value::null() : Value::real(kReals[pick(8)]));
    flags.push_back(blank ? Value::null() : Value::boolean(pick(2) == 0));
    names.push_back(blank ? Value::null() : Value::text("name " + std::to_string(pick(300))));
    nothing.push_back(Value::null());
    boxed.push_back(Value::integer(std::numeric_limits<std::int64_t>::max() - pick(3)));
    mixed_real.push_back(pick(2) == 0 ? Value::real(-0.0) : Value::integer(pick(9)));
    mixed_text.push_back(pick(2) == 0 ? Value::text("x") : Value::boolean(true));
  }
  Table t;
  t.add_column("id", std::move(ids));
  t.add_column("amount", std::move(amounts));
  t.add_column("flag", std::move(flags));
  t.add_column("name", std::move(names));
  t.add_column("nothing", std::move(nothing));
  t.add_column("boxed", std::move(boxed));
  t.add_column("mixed real", std::move(mixed_real));
  t.add_column("mixed.text", std::move(mixed_text));
  return t;
}

// The cells as stored: SQLite's own type and text of each, row by row.
Table stored(Connection& db, std::string_view table) {
  return read_query(db,
                    "SELECT typeof(id), quote(id), typeof(amount), quote(amount), "
                    "quote(flag), quote(name), typeof(\"nothing\"), quote(boxed), "
                    "typeof(\"mixed real\"), quote(\"mixed real\"), quote(\"mixed.text\") "
                    "FROM " +
                        quote_identifier(table) + " ORDER BY _rowid_");
}

Table schema_of(Connection& db, std::string_view table) {
  return read_query(db, "SELECT name, type FROM pragma_table_info(?)", {std::string(table)});
}

class StagedWrite : public testing::StoreTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(DATA_DIR); }
};

TEST_F(StagedWrite, StoresWhatWriteTableStoresInEveryCut) {
  const Table table = every_kind(1000, 1);
  Connection db(DB_PATH);
  write_table(db, "rows", table);
  // A part per row and more parts than can be attached; parts of uneven size; too few rows to
  // stage; a table without rows.
  for (const std::size_t rows_per_part : {1U, 7U, 999U, 5000U}) {
    const std::string name = "staged " + std::to_string(rows_per_part);
    {
      StagedTables staged(db, {&table}, rows_per_part);
      Transaction write(db);
      staged.write(0, name);
      write.commit();
    }
    EXPECT_TRUE(stored(db, name) == stored(db, "rows")) << rows_per_part;
    EXPECT_TRUE(schema_of(db, name) == schema_of(db, "rows")) << rows_per_part;
  }
  const Table empty = table.without_rows();
  {
    StagedTables staged(db, {&empty}, 1);
    staged.write(0, "empty");
  }
  write_table(db, "empty directly", empty);
  EXPECT_TRUE(schema_of(db, "empty") == schema_of(db, "empty directly"));
  // Nothing stays attached.
  EXPECT_EQ(
      read_query(db, "SELECT count(*) FROM pragma_database_list WHERE name LIKE 'corv%'").at(0, 0),
      Value::integer(0));
}

TEST_F(StagedWrite, TablesStagedTogetherShareTheAttachableDatabases) {
  const Table large = every_kind(900, 2);
  const Table small = every_kind(40, 3);
  Connection db(DB_PATH);
  sqlite3_limit(db.handle(), SQLITE_LIMIT_ATTACHED, 3);
  {
    StagedTables staged(db, {&large, &small, &large}, 10);
    Transaction write(db);
    staged.write(0, "first");
    staged.write(1, "second");
    staged.write(2, "third");
    write.commit();
  }
  write_table(db, "large", large);
  write_table(db, "small", small);
  EXPECT_TRUE(stored(db, "first") == stored(db, "large"));
  EXPECT_TRUE(stored(db, "second") == stored(db, "small"));
  EXPECT_TRUE(stored(db, "third") == stored(db, "large"));
}

TEST_F(StagedWrite, ARolledBackOrFailedWriteLeavesNothing) {
  const Table table = every_kind(200, 4);
  Connection db(DB_PATH);
  {
    StagedTables staged(db, {&table, &table}, 10);
    Transaction write(db);
    staged.write(0, "kept");
    EXPECT_THROW(staged.write(1, "kept"), DatabaseError);  // exists
  }                                                        // rolled back, then detached
  EXPECT_FALSE(db.has_table("kept"));
  write_table(db, "kept", table);  // nothing in the way
  EXPECT_EQ(read_query(db, "SELECT count(*) FROM kept").at(0, 0), Value::integer(200));
}

// The queries of the start-up and others of the same plain form, over a table of every kind.
TEST_F(StagedWrite, RowsOfferedAreTheRowsRead) {
  Connection db(DB_PATH);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const Table table = every_kind(300 * seed, seed);
    const std::string name = "table_" + std::to_string(seed);
    write_table(db, name, table);
    for (const std::string& select :
         {"SELECT id, amount, flag, name, \"nothing\", boxed, \"mixed real\" FROM " + name,
          "SELECT \"mixed real\", ID, name FROM " + name, "select amount from " + name}) {
      const std::optional<Table> offered = as_read_back(db, select, name, table);
      ASSERT_TRUE(offered.has_value()) << select;
      testing::expect_identical(*offered, read_query(db, select));
    }
  }
}

TEST_F(StagedWrite, NoRowsAreOfferedWhereTheFormIsNotKnown) {
  const Table table = every_kind(20, 5);
  Connection db(DB_PATH);
  write_table(db, "t", table);
  write_table(db, "other", table);
  for (const char* select : {
           "SELECT \"mixed.text\" FROM t",  // a truth value turned into a text
           "SELECT id AS x FROM t",         // renamed
           "SELECT id, id FROM t",          // repeated
           "SELECT id + 1 FROM t",          // computed
           "SELECT id FROM other",          // another table
           "SELECT missing FROM t",         // fails as the read fails
       }) {
    EXPECT_FALSE(as_read_back(db, select, "t", table).has_value()) << select;
  }
}

}  // namespace
}  // namespace corvanta
