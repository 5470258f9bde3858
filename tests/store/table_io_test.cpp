/*
 * Tests the store's table layer against a real SQLite file: quoting names, reading queries into
 * typed cells, writing tables and reading one table in several parts. The fixtures build on
 * StoreTest, whose members enter a fresh temporary working directory before SetUp adds the data
 * folder, so a Connection is opened after both. The TableIo tests write and read back through the
 * same connection. The ReadInParts tests fill large tables and hold read_table_in_parts to the
 * rows and order of a single read or of a known list, or expect its failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "store_fixture.h"

namespace corvanta {
namespace {

class TableIo : public testing::StoreTest {
 protected:
  // SQLite creates a missing database file but not the folder it lies in, and the working
  // directory starts out empty.
  void SetUp() override { std::filesystem::create_directories(DATA_DIR); }
};

TEST(QuoteIdentifier, DoublesEmbeddedQuotes) {
  EXPECT_EQ(quote_identifier("reference_no."), "\"reference_no.\"");
  EXPECT_EQ(quote_identifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(quote_identifier(""), "\"\"");
  // The length 3 keeps the zero byte in the string; built from the literal alone, it would end
  // after the a and be a valid name.
  EXPECT_THROW((void)quote_identifier(std::string("a\0b", 3)), DatabaseError);
}

TEST_F(TableIo, ReadQueryTypesEachCellByWhatTheDatabaseHolds) {
  Connection db(DB_PATH);
  // Columns declared without a type have no affinity, so SQLite stores each value as given and
  // column a holds an integer beside a real.
  db.execute("CREATE TABLE t (a, b)");
  db.execute("INSERT INTO t VALUES (7, 'x'), (2.5, NULL)");
  const Table t = read_query(db, "SELECT a, b AS renamed FROM t");
  EXPECT_EQ(t.names(), (std::vector<std::string>{"a", "renamed"}));
  EXPECT_EQ(t.column("a"), (Cells{Value::integer(7), Value::real(2.5)}));
  EXPECT_EQ(t.column("renamed"), (Cells{Value::text("x"), Value::null()}));

  // Without a row to look at, the column names still have to come from the statement.
  const Table none = read_query(db, "SELECT a, b FROM t WHERE 0");
  EXPECT_EQ(none.cols(), 2u);
  EXPECT_EQ(none.rows(), 0u);
  EXPECT_THROW((void)read_query(db, "SELECT * FROM missing"), DatabaseError);
}

TEST_F(TableIo, ReadQueryBindsTextParameters) {
  Connection db(DB_PATH);
  db.execute("CREATE TABLE contracts (customer_id INTEGER, contract_id TEXT)");
  db.execute("INSERT INTO contracts VALUES (1001, 'A'), (1002, 'B'), (1001, 'C')");
  // A numeric column matches a parameter text that reads as the same number.
  const Table t =
      read_query(db, "SELECT contract_id FROM contracts WHERE customer_id = ? OR contract_id = ?",
                 {"1001", "x' OR '1'='1"});
  // Two rows match by customer. As plain text the second parameter equals no contract_id; pasted
  // between quotes, its OR would have let B through as well.
  EXPECT_EQ(t.column(0), (Cells{Value::text("A"), Value::text("C")}));
}

TEST_F(TableIo, WriteTableDeclaresTypesFromTheCellsAndKeepsRowOrder) {
  // Enough rows to cross the batched inserts' boundary with a remainder.
  constexpr std::size_t kRows = 150;
  Cells ids, amounts, flags, names, empty, mixed;
  for (std::size_t i = 0; i < kRows; ++i) {
    // The null in row 3 must not change the type declared for the column.
    ids.push_back(i == 3 ? Value::null() : Value::integer(static_cast<std::int64_t>(i)));
    amounts.push_back(Value::real(static_cast<double>(i) + 0.5));
    flags.push_back(Value::boolean(i % 2 == 0));
    names.push_back(Value::text("row " + std::to_string(i)));
    empty.push_back(Value::null());
    // One real in row 0 is enough to make a column of integers REAL.
    mixed.push_back(i == 0 ? Value::real(0.5) : Value::integer(1));
  }
  Table table;
  table.add_column("id", ids);
  table.add_column("amount", amounts);
  table.add_column("flag", flags);
  table.add_column("name", names);
  table.add_column("nothing", empty);
  table.add_column("mixed", mixed);

  Connection db(DB_PATH);
  Transaction write(db);
  write_table(db, "t", table);
  write.commit();

  const Table declared = read_query(db, "SELECT type FROM pragma_table_info('t')");
  // Booleans are declared INTEGER, and a column holding nothing but nulls falls back to TEXT.
  EXPECT_EQ(declared.column(0),
            (Cells{Value::text("INTEGER"), Value::text("REAL"), Value::text("INTEGER"),
                   Value::text("TEXT"), Value::text("TEXT"), Value::text("REAL")}));
  // The mixed column is left out because a REAL column hands its integers back as reals. The
  // double quotes keep "nothing" from being read as the SQL keyword.
  const Table back = read_query(db, "SELECT id, amount, flag, name, \"nothing\" FROM t");
  ASSERT_EQ(back.rows(), kRows);
  EXPECT_EQ(back.column("id"), ids);
  EXPECT_EQ(back.column("amount"), amounts);
  // SQLite has no boolean storage: true comes back as 1 and false as 0, so flag cannot be compared
  // with the cells that went in.
  EXPECT_EQ(back.at(0, 2), Value::integer(1));
  EXPECT_EQ(back.at(1, 2), Value::integer(0));
  EXPECT_EQ(back.column("name"), names);
  EXPECT_EQ(back.column("nothing"), empty);
}

TEST_F(TableIo, WriteTableFailsWhenTheTableExists) {
  Table table;
  table.add_column("a", Cells{Value::integer(1)});
  Connection db(DB_PATH);
  write_table(db, "t", table);
  EXPECT_THROW(write_table(db, "t", table), DatabaseError);
  // The count is still 1, so the failed second write added no row to the existing table.
  EXPECT_EQ(read_query(db, "SELECT count(*) FROM t").at(0, 0), Value::integer(1));
}

TEST_F(TableIo, NamesWithQuotesAndSqlStayNames) {
  // Put between quotes unescaped, this name would end at its own quote, drop the table keep and
  // comment out the rest. It serves as table name and column name, so both places have to double
  // the quote.
  const std::string evil = "t\"); DROP TABLE keep; --";
  Table table;
  table.add_column(evil, Cells{Value::text("v")});
  Connection db(DB_PATH);
  db.execute("CREATE TABLE keep (x)");
  write_table(db, evil, table);
  const Table back = read_query(db, "SELECT * FROM " + quote_identifier(evil));
  EXPECT_EQ(back.names(), (std::vector<std::string>{evil}));
  EXPECT_EQ(back.at(0, 0), Value::text("v"));
  EXPECT_TRUE(db.has_table("keep"));
}

}  // namespace
}  // namespace corvanta

namespace corvanta {
namespace {

class ReadInParts : public testing::StoreTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(DATA_DIR); }

  // Enough rows to be split, with rowid gaps from deleted rows and a few of every cell type.
  static void fill(Connection& db, std::string_view columns) {
    db.execute("CREATE TABLE t (" + std::string(columns) + ")");
    // In the new table the rowid equals i, from 1 to 120000. i % 4 picks the type of b: 4 gives
    // null, 5 gives 2.5, 6 gives 'text 6' and 11 gives the integer 11.
    db.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
        "INSERT INTO t (a, b) SELECT i, CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN i * 0.5 "
        "WHEN 2 THEN 'text ' || (i % 97) ELSE i END FROM n");
    // Leaves one gap of 15001 rowids and single gaps such as 7, 1007 and 2007. 104894 rows remain,
    // and equally wide rowid ranges can hold very different numbers of them.
    db.execute("DELETE FROM t WHERE a BETWEEN 30000 AND 45000 OR a % 1000 = 7");
  }
};

TEST_F(ReadInParts, GivesWhatOneReadGives) {
  Connection db(DB_PATH);
  fill(db, "a, b");
  const Table whole = read_query(db, "SELECT a, b FROM t");
  for (const int parts : {1, 2, 3, 8}) {
    const Table split = read_table_in_parts(db, "SELECT a, b FROM t", "t", parts);
    ASSERT_EQ(split.names(), whole.names()) << parts << " parts";
    // Comparing inside EXPECT_TRUE reports the part count on a mismatch without printing the cells
    // of two long columns.
    EXPECT_TRUE(split.column(0) == whole.column(0)) << parts << " parts";
    EXPECT_TRUE(split.column(1) == whole.column(1)) << parts << " parts";
  }
}

TEST_F(ReadInParts, AColumnHidingTheRowidIsReadWhole) {
  Connection db(DB_PATH);
  // SQL names ignore case, so this column takes over the _rowid_ alias. After the UPDATE it is 0
  // in each row, and ranges over it could no longer tell rows apart.
  fill(db, "a, b, _ROWID_");
  db.execute("UPDATE t SET _rowid_ = 0");
  const Table split = read_table_in_parts(db, "SELECT a, b FROM t", "t", 4);
  const Table whole = read_query(db, "SELECT a, b FROM t");
  EXPECT_TRUE(split.column(0) == whole.column(0));
  EXPECT_EQ(read_table_in_parts(db, "SELECT a FROM t WHERE 0", "t", 4).cols(), 1U);
}

TEST_F(ReadInParts, AFailingPartFailsTheRead) {
  Connection db(DB_PATH);
  fill(db, "a, b");
  // The table t exists, so the error comes from the select and has to reach the caller as a
  // DatabaseError, not as a short table.
  EXPECT_THROW((void)read_table_in_parts(db, "SELECT a, missing FROM t", "t", 4), DatabaseError);
}

// Tables whose rows a range of rowids cannot pick out, or that other connections do not see, are
// read whole: what one read gives.
TEST_F(ReadInParts, TablesWithoutSplittableRowidsAreReadWhole) {
  // The select reads `table`, while the generated rows go into `filled`. They differ for the view,
  // which is filled through its base table, and for the temporary table, which is named with its
  // schema.
  struct Case {
    const char* table;
    std::vector<std::string> schema;
    const char* filled;
  };
  // In the last case the temporary table hides the stored one of the same name on this connection.
  // Another connection would find the stored table and return its row -1 instead.
  const Case cases[] = {
      {"without_rowid",
       {"CREATE TABLE without_rowid (a INTEGER PRIMARY KEY, b) WITHOUT ROWID"},
       "without_rowid"},
      {"a_view",
       {"CREATE TABLE viewed (a, b)", "CREATE VIEW a_view AS SELECT a, b FROM viewed"},
       "viewed"},
      {"hidden",
       {"CREATE TABLE hidden (a, b)", "INSERT INTO hidden VALUES (-1, 'stored')",
        "CREATE TEMP TABLE hidden (a, b)"},
       "temp.hidden"},
  };
  Connection db(DB_PATH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    for (const std::string& sql : c.schema) db.execute(sql);
    // Multiplying i by 3 keeps a distinct, as the primary key of the first case requires.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(ROWS_WORTH_THREADS + 5000) + ") INSERT INTO " + c.filled +
               " (a, b) SELECT i * 3, 'row ' || i FROM n");
    const std::string select = std::string("SELECT a, b FROM ") + c.table;
    const Table whole = read_query(db, select);
    // Guards the test itself: with fewer rows, the size alone could be the reason for a whole
    // read.
    ASSERT_GT(whole.rows(), ROWS_WORTH_THREADS);
    testing::expect_identical(read_table_in_parts(db, select, c.table, 8), whole);
  }
}

// Rowids at and near both ends of the 64-bit range: every row once, in rowid order.
TEST_F(ReadInParts, RowidsAtTheEndsOfTheRangeAreReadWholeAndInOrder) {
  // The distance from kMin to kMax is 2^64 - 1, so a signed 64-bit subtraction of the two ends
  // overflows.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kBulk = ROWS_WORTH_THREADS + 3000;
  struct Case {
    const char* what;
    std::vector<std::int64_t> single;  // rowids of single rows
    std::int64_t bulk_from;            // the first of kBulk consecutive rowids
  };
  // The second block straddles zero. The third ends exactly on kMax, since its last rowid is kMax
  // - kBulk + 1 + (kBulk - 1).
  const Case cases[] = {
      {"both ends and zero", {kMin, 0, kMax}, 1},
      {"both ends and next to them", {kMin, kMin + 1, kMax - 1, kMax}, -kBulk / 2},
      {"up to the largest", {}, kMax - kBulk + 1},
      {"from the smallest", {}, kMin},
      {"from the smallest and the largest", {kMax}, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder and database. Declaration order matters: the connection closes
    // first, then the working directory is left, then the folder is removed.
    testing::TempDir dir;
    testing::ScopedWorkingDir cwd(dir.path());
    std::filesystem::create_directories(DATA_DIR);
    Connection db(DB_PATH);
    db.execute("CREATE TABLE t (a, b)");
    Statement insert = db.prepare("INSERT INTO t (_rowid_, a, b) VALUES (?, ?, 'x')");
    std::vector<std::int64_t> rowids = c.single;
    for (std::int64_t i = 0; i < kBulk; ++i) rowids.push_back(c.bulk_from + i);
    // Once sorted, the list is also the order in which the rows must come back.
    std::sort(rowids.begin(), rowids.end());
    // One transaction spares a commit per row. It has to be committed before the reads, because
    // other connections see committed rows only.
    Transaction fill(db);
    for (const std::int64_t rowid : rowids) {
      insert.bind_int64(1, rowid);
      // Column a repeats the rowid, so the order of the rows can be checked through an ordinary
      // column.
      insert.bind_int64(2, rowid);
      insert.run();
      // SQLite refuses new bindings on a statement that has run until it is reset.
      insert.reset();
    }
    fill.commit();

    Cells expected;
    for (const std::int64_t rowid : rowids) expected.push_back(Value::integer(rowid));
    for (const int parts : {2, 3, 8}) {
      const Table split = read_table_in_parts(db, "SELECT a, b FROM t", "t", parts);
      EXPECT_TRUE(split.column(0) == expected) << parts << " parts";
    }
  }
}

}  // namespace
}  // namespace corvanta
