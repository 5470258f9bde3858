/*
 * Tests the stored category overrides and ledger assignments: saving, replacing, deleting and
 * loading them, and what happens with odd values, missing tables or a locked database. The fixture
 * makes the data folder and both tables before each test. Tests then write through the functions
 * under test or by raw SQL, and check with the load functions or direct queries. Time stamps come
 * from a replaceable clock, and the tear-down clears the replacement so that it does not reach the
 * next test.
 */
#include "store/decisions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "store/updated_at.h"
#include "store_fixture.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

// 2024-05-17 14:03:09 local time, plus a fraction.
detail::SystemTime local_moment(long long micros) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  // std::tm counts months from 0, so 4 is May, and years from 1900.
  local.tm_mon = 4;
  local.tm_mday = 17;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 9;
  // -1 lets mktime work out whether daylight saving time applies; a fixed value could shift the
  // hour in some time zones and break the expected texts.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) + microseconds(micros);
}

detail::SystemTime clock_with_fraction() { return local_moment(250113); }
detail::SystemTime clock_on_the_second() { return local_moment(0); }

class Decisions : public testing::StoreTest {
 protected:
  void SetUp() override {
    // The folder has to come first: SQLite can create a missing database file, but not the folder
    // it lies in.
    fs::create_directories(DATA_DIR);
    ensure_category_overrides_table();
    ensure_ledger_assignments_table();
  }
  void TearDown() override { detail::set_now_function(nullptr); }

  // Runs SQL as another writer would, on a connection that lives only for this call.
  static void execute(std::string_view sql) {
    Connection db(DB_PATH);
    db.execute(sql);
  }
};

TEST(UpdatedAt, SixDigitFractionOrNoneAtAll) {
  EXPECT_EQ(detail::format_updated_at(local_moment(250113)), "2024-05-17 14:03:09.250113");
  // 7 microseconds are padded to ".000007"; a whole second, as in the next check, has no fraction
  // and no point either.
  EXPECT_EQ(detail::format_updated_at(local_moment(7)), "2024-05-17 14:03:09.000007");
  EXPECT_EQ(detail::format_updated_at(local_moment(0)), "2024-05-17 14:03:09");
}

TEST_F(Decisions, TablesAreCreatedByTheirExactStatements) {
  // sqlite_master keeps the text of each CREATE statement, so the comparison covers line breaks
  // and spacing too. Sorting by name puts category_overrides first.
  const Table schema = query(
      "SELECT sql FROM sqlite_master WHERE name IN ('category_overrides', 'ledger_assignments') "
      "ORDER BY name");
  EXPECT_EQ(schema.column(0),
            (Cells{Value::text("CREATE TABLE category_overrides (\n"
                               "            customer_id TEXT,\n"
                               "            contract_id TEXT,\n"
                               "            month       TEXT,\n"
                               "            category    INTEGER,\n"
                               "            updated_at  TIMESTAMP,\n"
                               "            PRIMARY KEY (customer_id, contract_id, month)\n"
                               "        )"),
                   Value::text("CREATE TABLE ledger_assignments (\n"
                               "            reference_no  TEXT,\n"
                               "            customer_id   TEXT,\n"
                               "            contract_id   TEXT,\n"
                               "            contract_name TEXT,\n"
                               "            updated_at    TIMESTAMP,\n"
                               "            PRIMARY KEY (reference_no, customer_id)\n"
                               "        )")}));
  // Ensuring again is no failure.
  ensure_category_overrides_table();
  ensure_ledger_assignments_table();
}

TEST_F(Decisions, CategoryOverridesSaveReplaceDeleteAndLoad) {
  detail::set_now_function(clock_with_fraction);
  save_category_override("1001", "5001", "2025-01", 1);
  save_category_override("1001", "5001", "2025-02", -2);
  save_category_override("1002", "5001", "2025-01", 21);
  // The second clock has no fraction, so the time stamp shows which save wrote a row: the replaced
  // row must lose ".250113", and the row for 2025-02 must keep it.
  detail::set_now_function(clock_on_the_second);
  save_category_override("1001", "5001", "2025-01", 11);  // replaces the first

  const Table stored = query(
      "SELECT category, updated_at FROM category_overrides WHERE customer_id='1001' AND "
      "month='2025-01'");
  ASSERT_EQ(stored.rows(), 1u);
  EXPECT_EQ(stored.at(0, 0), Value::integer(11));
  EXPECT_EQ(stored.at(0, 1), Value::text("2024-05-17 14:03:09"));
  EXPECT_EQ(query("SELECT updated_at FROM category_overrides WHERE month='2025-02'").at(0, 0),
            Value::text("2024-05-17 14:03:09.250113"));

  CategoryMap loaded = load_category_overrides();
  // The size counts pairs of customer and contract, not rows: three rows are stored, but two of
  // them belong to 1001 and 5001.
  EXPECT_EQ(loaded.size(), 2u);
  ASSERT_NE(loaded.find({"1001", "5001"}), nullptr);
  EXPECT_EQ(*loaded.find({"1001", "5001"}), (MonthCodes{{"2025-01", 11}, {"2025-02", -2}}));
  EXPECT_EQ(*loaded.find({"1002", "5001"}), (MonthCodes{{"2025-01", 21}}));

  delete_category_override("1001", "5001", "2025-01");
  delete_category_override("9999", "5001", "2025-01");  // no row: no failure
  loaded = load_category_overrides();
  EXPECT_EQ(*loaded.find({"1001", "5001"}), (MonthCodes{{"2025-02", -2}}));
  // The pair 1001 and 5001 still has its month 2025-02, so deleting one month does not remove it
  // from the map.
  EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(Decisions, LedgerAssignmentsSaveReplaceDeleteAndLoad) {
  save_ledger_assignment("R-1", "1001", "5001", "Birch MS");
  save_ledger_assignment("R-1", "1002", "6001", "Oak Cloud");  // same reference, other customer
  save_ledger_assignment("R-1", "1001", "5002", "Birch PS");   // replaces the first
  // Three saves leave two rows, because the primary key is the reference together with the
  // customer.
  EXPECT_EQ(query("SELECT count(*) FROM ledger_assignments").at(0, 0), Value::integer(2));

  AssignmentMap loaded = load_ledger_assignments();
  EXPECT_EQ(loaded, (AssignmentMap{{{"R-1", "1001"}, {"5002", "Birch PS"}},
                                   {{"R-1", "1002"}, {"6001", "Oak Cloud"}}}));

  delete_ledger_assignment("R-1", "1001");
  // No row has this reference, so nothing is deleted and nothing is thrown.
  delete_ledger_assignment("R-9", "1001");
  loaded = load_ledger_assignments();
  EXPECT_EQ(loaded, (AssignmentMap{{{"R-1", "1002"}, {"6001", "Oak Cloud"}}}));
}

TEST_F(Decisions, LoadsTakeTheTextFormOfWhatAnotherWriterStored) {
  // The column types convert on insert: a TEXT column stores 1001 as '1001' and 5001.0 as
  // '5001.0', and the INTEGER column turns 2.0 into 2. SQLite also accepts NULL in such a primary
  // key, and the load gives it as the empty text.
  execute(
      "INSERT INTO category_overrides VALUES (1001, 5001.0, '2025-03', 22, NULL), "
      "(NULL, 'K', '2025-04', 2.0, NULL)");
  execute("INSERT INTO ledger_assignments VALUES (7, 1001, NULL, NULL, NULL)");
  const CategoryMap overrides = load_category_overrides();
  EXPECT_EQ(overrides.code({"1001", "5001.0"}, "2025-03"), 22);
  EXPECT_EQ(overrides.code({"", "K"}, "2025-04"), 2);
  EXPECT_EQ(load_ledger_assignments(), (AssignmentMap{{{"7", "1001"}, {"", ""}}}));
}

// A row whose category is not an integer is skipped and named; the others load, and the row
// itself stays stored.
TEST_F(Decisions, UnreadableCategoryIsSkippedNamedAndKept) {
  struct Case {
    const char* stored;  // SQL literal
    const char* named;   // how standard error shows it
  };
  // The INTEGER column keeps 'abc' as text and 3.7 as a real. 4294967296 is stored as an integer,
  // but it is 2^32 and would become 0 if cut to 32 bits, so it must be refused as well.
  for (const Case& c : {Case{"'abc'", "'abc'"}, Case{"NULL", "NULL"}, Case{"3.7", "'3.7'"},
                        Case{"4294967296", "'4294967296'"}}) {
    SCOPED_TRACE(c.stored);
    execute("DELETE FROM category_overrides");
    // The bad row is inserted ahead of two good ones, one of them for the same customer and
    // contract, so the load has to go on after it and lose only that month.
    execute(std::string("INSERT INTO category_overrides VALUES ('1', '2', '2025-01', ") +
            c.stored + ", NULL), ('1', '2', '2025-02', 21, NULL), ('3', '4', '2025-01', -2, NULL)");
    ::testing::internal::CaptureStderr();
    const CategoryMap loaded = load_category_overrides();
    const std::string named = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(named, std::string("Skipped a row of category_overrides (customer_id '1', "
                                 "contract_id '2', month '2025-01'): its category ") +
                         c.named + " is not an integer\n");
    CategoryMap expected;
    expected.set({"1", "2"}, "2025-02", 21);
    expected.set({"3", "4"}, "2025-01", -2);
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(query("SELECT COUNT(*) FROM category_overrides").at(0, 0), Value::integer(3));
  }
}

TEST_F(Decisions, MissingTablesLoadAsEmptyMaps) {
  execute("DROP TABLE category_overrides");
  execute("DROP TABLE ledger_assignments");
  EXPECT_TRUE(load_category_overrides().empty());
  EXPECT_TRUE(load_ledger_assignments().empty());
  // Only loads forgive a missing table; a save or a delete that cannot reach it must tell the
  // caller.
  EXPECT_THROW(save_category_override("1", "2", "2025-01", 1), DatabaseError);
  EXPECT_THROW(delete_ledger_assignment("R", "1"), DatabaseError);
}

TEST_F(Decisions, DatabaseThatCannotBeOpenedFailsEvenALoad) {
  // Removing the folder makes the opening itself fail. Loads throw then, unlike with a missing
  // table, where they return an empty map.
  fs::remove_all(DATA_DIR);
  EXPECT_THROW((void)load_category_overrides(), DatabaseError);
  EXPECT_THROW((void)load_ledger_assignments(), DatabaseError);
  EXPECT_THROW(ensure_ledger_assignments_table(), DatabaseError);
}

TEST_F(Decisions, LockedDatabaseFailsStoresAndStoresNothing) {
  save_category_override("1001", "5001", "2025-01", 1);
  save_ledger_assignment("R-1", "1001", "5001", "Birch MS");
  {
    // The second connection holds the exclusive lock for the whole block, so the calls inside have
    // to fail on their own connections. It rolls back before the block ends, which lets the checks
    // below read again.
    Connection other(DB_PATH);
    other.execute("BEGIN EXCLUSIVE");
    EXPECT_THROW(save_category_override("1001", "5001", "2025-02", 2), DatabaseError);
    EXPECT_THROW(delete_category_override("1001", "5001", "2025-01"), DatabaseError);
    EXPECT_THROW(save_ledger_assignment("R-2", "1001", "5001", "Birch MS"), DatabaseError);
    EXPECT_THROW(delete_ledger_assignment("R-1", "1001"), DatabaseError);
    EXPECT_THROW(ensure_category_overrides_table(), DatabaseError);
    // A read that fails is an empty map, not a failure.
    EXPECT_TRUE(load_category_overrides().empty());
    EXPECT_TRUE(load_ledger_assignments().empty());
    other.execute("ROLLBACK");
  }
  EXPECT_EQ(load_category_overrides().code({"1001", "5001"}, "2025-01"), 1);
  // 0 is the code of a month without an override: the refused save left nothing, and the refused
  // delete above left the first row in place.
  EXPECT_EQ(load_category_overrides().code({"1001", "5001"}, "2025-02"), 0);
  EXPECT_EQ(load_ledger_assignments().size(), 1u);
}

}  // namespace
}  // namespace corvanta
