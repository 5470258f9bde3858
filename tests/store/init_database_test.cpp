/*
 * Runs init_database as a series of program starts and checks the lines printed, the tables left
 * behind and the errors thrown. A test writes CSV files, calls start or start_offering, and then
 * reads the database over a separate connection or the one the start returned. The order of starts
 * matters: the first one builds, later ones skip the CSV files, but billing data is still loaded
 * once its file turns up. Printed lines are compared whole and in order, so a changed message
 * breaks these tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/queries.h"
#include "store_fixture.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The two rows are chosen for type detection: "40101-200" makes the account column text, "-100.5"
// makes the amounts real, and the blank contract ID tests whole numbers with a gap.
constexpr std::string_view LEDGER =
    "Account,Amount,Customer ID,Customer Name,Contract ID,Contract Name,Posting Date,"
    "Reference No.\n"
    "40101,-100.5,1001,Birch Ltd,5001,Birch MS,2025-01-31,R-1\n"
    "40101-200,-20,1002,Oak Inc,,,2025-02-28,R-2\n";
constexpr std::string_view CONTRACTS =
    "Customer ID,Customer Name,Contract ID,Contract Name,Line Number,Item,Item Description,"
    "Scheduled Posting Date,Amount,Status,MRR Category\n"
    "1001,Birch Ltd,5001,Birch MS,1,L100,Managed desktop,2025-01-01,100.5,Active,\n";
// Kept apart from the rows so that a test can write a file with a header alone.
constexpr std::string_view BILLING_HEADER =
    "Customer ID,Customer Name,Contract ID,Contract Name,Item,Scheduled Billing Date,Amount,"
    "Billed,Status\n";
constexpr std::string_view BILLING_ROWS =
    "1001,Birch Ltd,5001,Birch PS,I900,2025-01-15,500,true,Active\n"
    "1001,Birch Ltd,5001,Birch PS,I900,2025-02-15,500,FALSE,Active\n";

constexpr std::string_view NOT_FOUND =
    "--- [CHECK] Database not found. Creating new DB from CSV sources... ---";
constexpr std::string_view INITIALIZED = "--- [CHECK] Database initialized successfully. ---";
constexpr std::string_view EXISTING =
    "--- [CHECK] Existing database found. Skipping CSV ingestion. ---";
constexpr std::string_view LOADING =
    "--- [CHECK] Loading contractsbilling.csv into contracts_billing table... ---";
constexpr std::string_view NO_BILLING =
    "--- [WARN] data_source/contractsbilling.csv not found; backlog view will be empty. ---";

// The newline that ends the text adds no empty last line, and an empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One start: the lines init_database writes; its connection is released at once.
std::vector<std::string> start() {
  ::testing::internal::CaptureStdout();
  // The capture must end on a throw as well, because GoogleTest allows only one capture of
  // standard output at a time and the next one would abort the run.
  try {
    Connection db = init_database();
    EXPECT_TRUE(db.is_open());
  } catch (...) {
    (void)::testing::internal::GetCapturedStdout();
    throw;
  }
  return split_lines(::testing::internal::GetCapturedStdout());
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InitDatabase : public testing::StoreTest {
 protected:
  // Leaving billing out does not delete a billing file that is already there.
  void write_inputs(bool with_billing) const {
    dir().write(LEDGER_CSV_PATH, LEDGER);
    dir().write(CONTRACTS_CSV_PATH, CONTRACTS);
    if (with_billing) dir().write(BILLING_CSV_PATH, std::string(BILLING_HEADER) += BILLING_ROWS);
  }
};

// A failed build is printed, not thrown, and the billing step still runs after it. The folder and
// the database file exist by then, but the file holds no tables.
TEST_F(InitDatabase, FirstStartInAnEmptyFolderFailsTheBuildAndLeavesNoTable) {
  EXPECT_THAT(start(), ElementsAre(NOT_FOUND,
                                   "--- [ERROR] Initial Database Creation Failed: "
                                   "data_source/ledger.csv: cannot be opened for reading ---",
                                   NO_BILLING));
  EXPECT_TRUE(fs::is_directory(DATA_DIR));
  EXPECT_TRUE(fs::is_regular_file(DB_PATH));
  EXPECT_THAT(table_names(), IsEmpty());
}

TEST_F(InitDatabase, FirstBuildStoresTheFilesWithTheirTypesAndIsNotRepeated) {
  write_inputs(true);
  EXPECT_THAT(start(), ElementsAre(NOT_FOUND, INITIALIZED, LOADING,
                                   "--- [CHECK] Loaded 2 billing rows. ---"));
  EXPECT_THAT(table_names(), ElementsAre("contracts", "contracts_billing", "ledger",
                                         "manual_categorization", "write_locks"));

  const Table ledger = query(LEDGER_SQL);
  ASSERT_EQ(ledger.rows(), 2u);
  EXPECT_EQ(ledger.names().back(), "reference_no.");
  EXPECT_EQ(ledger.at(0, ledger.index("account")), Value::text("40101"));
  // "-20" in the file comes back as a real, since the type is chosen for the whole column.
  EXPECT_EQ(ledger.at(1, ledger.index("amount")), Value::real(-20.0));
  EXPECT_EQ(ledger.at(0, ledger.index("customer_id")), Value::integer(1001));
  // Whole numbers with a blank stay integers, the blank a NULL.
  EXPECT_EQ(ledger.at(0, ledger.index("contract_id")), Value::integer(5001));
  EXPECT_TRUE(ledger.at(1, ledger.index("contract_id")).is_null());

  const Table declared = query(
      "SELECT name, type FROM pragma_table_info('ledger') WHERE name IN "
      "('account', 'amount', 'contract_id') ORDER BY name");
  // The rows come sorted by name: account, amount, contract_id.
  EXPECT_EQ(declared.column("type"),
            (Cells{Value::text("TEXT"), Value::text("REAL"), Value::text("INTEGER")}));

  const Table billed = query("SELECT billed FROM contracts_billing");
  // "true" and "FALSE" are both read as truth values, whatever their case, and stored as 1 and 0.
  EXPECT_EQ(billed.column("billed"), (Cells{Value::integer(1), Value::integer(0)}));

  const Table schema = query(
      "SELECT sql FROM sqlite_master WHERE name IN ('manual_categorization', "
      "'write_locks') ORDER BY name");
  EXPECT_EQ(schema.column(0),
            (Cells{Value::text("CREATE TABLE manual_categorization (customer_name TEXT, "
                               "contract_name TEXT, line_number TEXT, category TEXT, "
                               "updated_at TIMESTAMP)"),
                   Value::text("CREATE TABLE write_locks (lock_key TEXT PRIMARY KEY, "
                               "user_name TEXT, timestamp DATETIME)")}));

  // All three CSV files are still there, yet the second start prints one line and loads nothing.
  EXPECT_THAT(start(), ElementsAre(EXISTING));
}

// One start through the overload that offers what it wrote: its lines, what it offered, and
// what its queries read through its connection.
struct OfferingStart {
  std::vector<std::string> lines;
  // Filled by init_database with the rows it wrote in this start.
  IngestedRows offered;
  // The same queries run afterwards on the returned connection; a table that does not exist leaves
  // its entry empty.
  IngestedRows read;
};

OfferingStart start_offering() {
  OfferingStart start;
  ::testing::internal::CaptureStdout();
  Connection db = init_database({LEDGER_SQL, CONTRACTS_SQL, BILLING_SQL}, start.offered);
  start.lines = split_lines(::testing::internal::GetCapturedStdout());
  for (const auto& [sql, table] :
       {std::pair{LEDGER_SQL, &start.read.ledger}, std::pair{CONTRACTS_SQL, &start.read.contracts},
        std::pair{BILLING_SQL, &start.read.billing}}) {
    // Caught for each query, so that one missing table does not keep the others from being read.
    try {
      *table = read_query(db, sql);
    } catch (const DatabaseError&) {
      // not there
    }
  }
  return start;
}

TEST_F(InitDatabase, AStartOffersWhatItWroteAsItsQueriesReadIt) {
  write_inputs(false);
  const OfferingStart first = start_offering();
  EXPECT_THAT(first.lines, ElementsAre(NOT_FOUND, INITIALIZED, NO_BILLING));
  ASSERT_TRUE(first.offered.ledger.has_value());
  ASSERT_TRUE(first.offered.contracts.has_value());
  EXPECT_FALSE(first.offered.billing.has_value());
  // Rows handed over in place of a read must match what the query would return.
  testing::expect_identical(*first.offered.ledger, *first.read.ledger);
  testing::expect_identical(*first.offered.contracts, *first.read.contracts);

  dir().write(BILLING_CSV_PATH, std::string(BILLING_HEADER) += BILLING_ROWS);
  const OfferingStart loading = start_offering();
  EXPECT_THAT(loading.lines,
              ElementsAre(EXISTING, LOADING, "--- [CHECK] Loaded 2 billing rows. ---"));
  // Only what this very start wrote is offered; ledger and contracts were stored by the first one.
  EXPECT_FALSE(loading.offered.ledger.has_value());
  EXPECT_FALSE(loading.offered.contracts.has_value());
  ASSERT_TRUE(loading.offered.billing.has_value());
  testing::expect_identical(*loading.offered.billing, *loading.read.billing);

  const OfferingStart later = start_offering();
  EXPECT_THAT(later.lines, ElementsAre(EXISTING));
  EXPECT_FALSE(later.offered.ledger || later.offered.contracts || later.offered.billing);
}

TEST_F(InitDatabase, AFailedBuildOrLoadOffersNothingOfIt) {
  dir().write(CONTRACTS_CSV_PATH, CONTRACTS);  // no ledger
  // A folder in place of the billing file makes that load fail too, so both steps fail in one
  // start.
  fs::create_directories(BILLING_CSV_PATH);
  const OfferingStart start = start_offering();
  // The four lines are the missing database, the failed build, the billing load and its failure.
  ASSERT_EQ(start.lines.size(), 4U);
  EXPECT_FALSE(start.offered.ledger || start.offered.contracts || start.offered.billing);
}

// Each start without the file warns again. The third start finds it and loads it, and the fourth
// sees the table and stays quiet.
TEST_F(InitDatabase, BillingFileAddedAfterTheBuildIsLoadedOnce) {
  write_inputs(false);
  EXPECT_THAT(start(), ElementsAre(NOT_FOUND, INITIALIZED, NO_BILLING));
  EXPECT_THAT(start(), ElementsAre(EXISTING, NO_BILLING));

  dir().write(BILLING_CSV_PATH, std::string(BILLING_HEADER) += BILLING_ROWS);
  EXPECT_THAT(start(), ElementsAre(EXISTING, LOADING, "--- [CHECK] Loaded 2 billing rows. ---"));
  EXPECT_THAT(start(), ElementsAre(EXISTING));
}

TEST_F(InitDatabase, HeaderOnlyBillingFileGivesAnEmptyTable) {
  write_inputs(false);
  dir().write(BILLING_CSV_PATH, BILLING_HEADER);
  EXPECT_THAT(start(), ElementsAre(NOT_FOUND, INITIALIZED, LOADING,
                                   "--- [CHECK] Loaded 0 billing rows. ---"));
  const Table billing = query(BILLING_SQL);
  // The header alone creates the table with its nine columns, and that is enough for the next
  // start not to load the file again.
  EXPECT_EQ(billing.cols(), 9u);
  EXPECT_EQ(billing.rows(), 0u);
  EXPECT_THAT(start(), ElementsAre(EXISTING));
}

// The failed load leaves no contracts_billing table behind, which is why every later start tries
// again and reports the same failure.
TEST_F(InitDatabase, FolderNamedLikeTheBillingFileFailsTheLoadEachStart) {
  write_inputs(false);
  fs::create_directories(BILLING_CSV_PATH);
  const std::string failure =
      "--- [ERROR] Billing data load failed: data_source/contractsbilling.csv: is a directory ---";
  EXPECT_THAT(start(), ElementsAre(NOT_FOUND, INITIALIZED, LOADING, failure));
  EXPECT_THAT(start(), ElementsAre(EXISTING, LOADING, failure));
  EXPECT_THAT(table_names(), ::testing::Not(::testing::Contains("contracts_billing")));
}

TEST_F(InitDatabase, FailedBuildLeavesNothingAndTheNextStartBuilds) {
  struct Case {
    std::string name;
    std::string ledger;  // empty: no file
    std::string contracts;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"missing ledger", "", std::string(CONTRACTS),
       "data_source/ledger.csv: cannot be opened for reading"},
      // The ledger would be written first: one transaction must take it back.
      {"contracts headers that clean to one name", std::string(LEDGER),
       "Customer ID,customer_id\n1,2\n",
       "data_source/contracts.csv: columns 'Customer ID' and 'customer_id' both become "
       "'customer_id'"},
      {"malformed contracts file", std::string(LEDGER), "a,b\n1,\"open\n",
       "data_source/contracts.csv, line 2: unterminated quoted field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Takes away the database of the case before, so each case begins with a first start.
    fs::remove_all(DATA_DIR, ec);
    if (!c.ledger.empty()) dir().write(LEDGER_CSV_PATH, c.ledger);
    dir().write(CONTRACTS_CSV_PATH, c.contracts);

    EXPECT_THAT(start(),
                ElementsAre(NOT_FOUND,
                            "--- [ERROR] Initial Database Creation Failed: " + c.failure + " ---",
                            NO_BILLING));
    EXPECT_THAT(table_names(), IsEmpty());

    write_inputs(false);
    // The failed start left a database file, but without tables, and this one must still report
    // that no database was found and build it.
    EXPECT_THAT(start(), ElementsAre(NOT_FOUND, INITIALIZED, NO_BILLING));
  }
}

TEST_F(InitDatabase, HeadersWithQuotesAndSqlAreStoredAsNames) {
  // CSV doubles a quote inside a quoted field, so the two headers read: Note "x" and x"); DROP
  // TABLE t; --
  dir().write(LEDGER_CSV_PATH, "\"Note \"\"x\"\"\",\"x\"\"); DROP TABLE t; --\"\nhello,1\n");
  dir().write(CONTRACTS_CSV_PATH, CONTRACTS);
  EXPECT_THAT(start(), ElementsAre(NOT_FOUND, INITIALIZED, NO_BILLING));
  const Table ledger = query("SELECT * FROM ledger");
  // Cleaning only lowers the case and replaces blanks; quotes, brackets and semicolons stay, so
  // the names must be quoted wherever they enter SQL.
  EXPECT_EQ(ledger.names(), (std::vector<std::string>{"note_\"x\"", "x\");_drop_table_t;_--"}));
  EXPECT_EQ(ledger.at(0, 0), Value::text("hello"));
  // Inside a quoted SQL identifier each quote is doubled again to name the column note_"x".
  EXPECT_EQ(query("SELECT \"note_\"\"x\"\"\" FROM ledger").at(0, 0), Value::text("hello"));
}

TEST_F(InitDatabase, FileThatIsNotADatabaseFailsToTheCallerUnchanged) {
  std::string junk;
  // 200 lines of 31 characters make 6200 bytes, well beyond the 100 bytes of an SQLite header, so
  // the file is refused for its content and not for being short.
  for (int i = 0; i < 200; ++i) junk += "this is a note, not a database\n";
  dir().write(DB_PATH, junk);
  write_inputs(true);

  ::testing::internal::CaptureStdout();
  EXPECT_THROW((void)init_database(), DatabaseError);
  // The error comes before the first message, so the start does not claim to have found or created
  // a database.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(file_bytes(DB_PATH), junk);
  // A journal file would show that a write had begun.
  EXPECT_FALSE(fs::exists(std::string(DB_PATH) + "-journal"));
}

TEST_F(InitDatabase, FileStandingWhereTheFolderBelongsFailsToTheCaller) {
  dir().write(DATA_DIR, "not a folder");
  ::testing::internal::CaptureStdout();
  // The folder cannot be created where a file has its name, and the error reaches the caller
  // before anything is printed.
  EXPECT_THROW((void)init_database(), fs::filesystem_error);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace corvanta
