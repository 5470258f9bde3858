// A database that cannot be used at start, one that fails under a running window, and a first
// build killed half-way: each failure is said on the console, the window opens and stays usable,
// and nothing that was stored is lost or overwritten.

#include <QApplication>
#include <QCheckBox>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reliability/child_process.h"
#include "reliability/reliability_fixture.h"
#include "store/connection.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

// What stands in the database's place, how the start goes, and what must survive it.
struct UnusableStoreCase {
  std::string name;
  // Prepares the folder (after the inputs were written); may hold a resource for the run.
  std::function<std::shared_ptr<void>(FaultTest& test)> arrange;
  std::vector<std::string> lines;
  // The path whose bytes the start must leave as they were.
  fs::path untouched;
};

void PrintTo(const UnusableStoreCase& c, std::ostream* os) { *os << c.name; }

class UnusableStore : public FaultTest, public ::testing::WithParamInterface<UnusableStoreCase> {};

std::shared_ptr<void> nothing_held() { return nullptr; }

std::vector<UnusableStoreCase> unusable_store_cases() {
  return {
      {"text file in place of the database",
       [](FaultTest& t) {
         t.dir.write(DB_FILE, std::string(4096, 'x'));
         return nothing_held();
       },
       {"Data Load Error: file is not a database"},
       DB_FILE},
      {"truncated database",
       [](FaultTest& t) {
         t.store_both_decisions();
         fs::resize_file(t.dir.path() / DB_FILE, 8192);
         return nothing_held();
       },
       {"Data Load Error: database disk image is malformed"},
       DB_FILE},
      {"folder in place of the database",
       [](FaultTest& t) {
         fs::create_directories(t.dir.path() / DB_FILE);
         return nothing_held();
       },
       {"Data Load Error: unable to open database file: data_source/mrr_data.db"},
       {}},
      {"file in place of the data folder",
       [](FaultTest& t) {
         fs::remove_all(t.dir.path() / "data_source");
         t.dir.write("data_source", "not a folder");
         return nothing_held();
       },
       {"Data Load Error: filesystem error: cannot create directories: Not a directory "
        "[data_source]"},
       "data_source"},
      {"database locked by another program",
       [](FaultTest& t) -> std::shared_ptr<void> {
         t.store_both_decisions();
         const ScopedWorkingDir cwd(t.dir.path());
         return std::make_shared<ExclusiveLock>();
       },
       {"Data Load Error: database is locked"},
       DB_FILE},
  };
}

TEST_P(UnusableStore, StartSaysWhyOpensTheWindowAndWritesNothing) {
  const UnusableStoreCase& c = GetParam();
  std::shared_ptr<void> held = c.arrange(*this);
  const std::string before = c.untouched.empty() ? "" : file_bytes(dir.path() / c.untouched);

  bool switch_refreshed = false;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) {
    const int runs = window.update_views_runs();
    window.check_diff->toggle();
    switch_refreshed = window.update_views_runs() == runs + 1;
  });
  held.reset();

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.window_shown);
  EXPECT_TRUE(switch_refreshed) << "the window no longer refreshes";
  EXPECT_TRUE(run.cursor_restored);
  EXPECT_TRUE(run.qt_warnings.isEmpty()) << run.qt_warnings.join('\n').toStdString();
  EXPECT_EQ(data_lines(run.out), c.lines);
  // The failure of the start is described once on standard error, with its stack; the switch
  // added nothing.
  const std::vector<std::string> failures = without_stack_traces(run.err);
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_TRUE(failures[0].starts_with("Failure in initial_load: ")) << failures[0];
  EXPECT_TRUE(each_failure_has_a_trace(run.err));
  if (!c.untouched.empty()) {
    EXPECT_EQ(file_bytes(dir.path() / c.untouched), before) << "the start wrote over it";
  }
}

INSTANTIATE_TEST_SUITE_P(Database, UnusableStore, ::testing::ValuesIn(unusable_store_cases()),
                         [](const ::testing::TestParamInfo<UnusableStoreCase>& param) {
                           std::string name;
                           for (char ch : param.param.name) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name.push_back(ch);
                           }
                           return name;
                         });

// Once the lock is gone, the decisions stored before it are all there.
TEST_F(FaultTest, DecisionsOutliveAStartUnderAnotherProgramsLock) {
  store_both_decisions();
  {
    const ScopedWorkingDir cwd(dir.path());
    const ExclusiveLock lock;
    const AppRun locked = run_app(dir.path());
    EXPECT_TRUE(any_line_has(locked.out, "Data Load Error: database is locked"));
  }
  expect_next_start_shows_both();
  expect_both_stored();
}

// Every store of a running window fails while another program holds the lock: each failure is
// reported at its handler (the assignment dialog's failed read of the contracts on its own line,
// before it), the window's maps keep what was stored, and the next start shows it.
TEST_F(FaultTest, StoresFailingUnderALockChangeNothingAndLoseNothing) {
  store_both_decisions();
  const AppRun run = run_app(dir.path(), [](MainWindow& window) {
    const CategoryMap categories = window.category_map;
    const AssignmentMap assignments = window.ledger_assignments;
    {
      const ExclusiveLock lock;
      EXPECT_TRUE(clear_override(window, ACME, K1, FEB));
      EXPECT_TRUE(set_override(window, ACME, K2, FEB, CHOSEN_CODE));
      EXPECT_TRUE(clear_assignment(window, ACME, R9));
    }
    EXPECT_EQ(window.category_map, categories);
    EXPECT_EQ(window.manual_override_keys, OverrideKeySet{STORED_OVERRIDE});
    EXPECT_EQ(window.ledger_assignments, assignments);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  });
  EXPECT_TRUE(run.cursor_restored);
  EXPECT_EQ(without_stack_traces(run.err),
            (std::vector<std::string>{
                "Failure in on_category_clicked: corvanta::DatabaseError: database is locked",
                "Failure in on_category_clicked: corvanta::DatabaseError: database is locked",
                "Cannot read the contracts of customer 'C1' for the assignment dialog: database "
                "is locked",
                "Failure in on_ledger_ref_double_clicked: corvanta::DatabaseError: database is "
                "locked"}));
  EXPECT_TRUE(each_failure_has_a_trace(run.err));
  expect_both_stored();
  expect_next_start_shows_both();
}

// The database file removed under the running window: a store fails and says so, the window
// keeps its figures, and the next start builds the database afresh from the input files.
TEST_F(FaultTest, DatabaseRemovedUnderTheRunningWindow) {
  store_both_decisions();
  const AppRun run = run_app(dir.path(), [this](MainWindow& window) {
    fs::remove(db_file());
    const CategoryMap categories = window.category_map;
    EXPECT_TRUE(set_override(window, ACME, K2, FEB, CHOSEN_CODE));
    EXPECT_TRUE(clear_assignment(window, ACME, R9));
    EXPECT_EQ(window.category_map, categories);
    EXPECT_TRUE(window.ledger_assignments.contains(STORED_ASSIGNMENT));
    EXPECT_TRUE(ledger_line(ledger_ms(window), ACME, R9).has_value());
  });
  EXPECT_EQ(without_stack_traces(run.err),
            (std::vector<std::string>{
                "Failure in on_category_clicked: corvanta::DatabaseError: no such table: "
                "category_overrides",
                "Cannot read the contracts of customer 'C1' for the assignment dialog: no such "
                "table: contracts",
                "Failure in on_ledger_ref_double_clicked: corvanta::DatabaseError: no such table: "
                "ledger_assignments"}));
  EXPECT_TRUE(each_failure_has_a_trace(run.err));

  const AppRun next = run_app(dir.path());
  const std::vector<std::string> lines = data_lines(next.out);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[0], "--- [CHECK] Database not found. Creating new DB from CSV sources... ---");
  EXPECT_EQ(lines[1], "--- [CHECK] Database initialized successfully. ---");
  EXPECT_FALSE(any_line_has(next.out, "Data Load Error"));
}

// Stored overrides whose category the program cannot read: each is skipped and named, at the
// start and again by the recomputation after an assignment, while the readable override, the
// assignment and every view are there; the unreadable rows stay stored as they were.
TEST_F(FaultTest, UnreadableStoredOverridesAreSkippedAndEverythingElseLoads) {
  store_both_decisions();
  execute_sql(db_file(),
              "INSERT INTO category_overrides VALUES ('C2', 'K3', '2024-03', 'many', ''), "
              "('C2', 'K3', '2024-02', 3.7, ''), ('C1', 'K2', '2024-02', NULL, ''), "
              "('C1', 'K1', '2024-03', 4294967296, '')");
  const std::vector<std::string> skipped{
      "Skipped a row of category_overrides (customer_id 'C2', contract_id 'K3', month "
      "'2024-03'): its category 'many' is not an integer",
      "Skipped a row of category_overrides (customer_id 'C2', contract_id 'K3', month "
      "'2024-02'): its category '3.7' is not an integer",
      "Skipped a row of category_overrides (customer_id 'C1', contract_id 'K2', month "
      "'2024-02'): its category NULL is not an integer",
      "Skipped a row of category_overrides (customer_id 'C1', contract_id 'K1', month "
      "'2024-03'): its category '4294967296' is not an integer"};
  const AppRun run = run_app(dir.path(), [](MainWindow& window) {
    ASSERT_NE(ledger_ms(window).model(), nullptr) << "the ledger tree was not built";
    ASSERT_NE(window.tree_summary->model(), nullptr) << "the summary was not built";
    EXPECT_EQ(window.manual_override_keys, OverrideKeySet{STORED_OVERRIDE});
    EXPECT_EQ(window.category_map.code({"C1", "K1"}, "2024-02"), CHOSEN_CODE);
    const auto line = ledger_line(ledger_ms(window), ACME, R9);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(contract_of(*line), QStringLiteral("K2 - Acme Cloud"));
    EXPECT_GT(window.tree_summary->model()->rowCount(), 1);

    EXPECT_TRUE(clear_assignment(window, ACME, R9));
    EXPECT_FALSE(window.ledger_assignments.contains(STORED_ASSIGNMENT));
    EXPECT_EQ(window.category_map.code({"C1", "K1"}, "2024-02"), CHOSEN_CODE);
    const auto moved_back = ledger_line(ledger_ms(window), ACME, R9);
    ASSERT_TRUE(moved_back.has_value());
    EXPECT_EQ(contract_of(*moved_back), QStringLiteral("K1 - Acme MS"));
  });
  EXPECT_TRUE(run.cursor_restored);
  EXPECT_FALSE(any_line_has(run.out, "Data Load Error"));
  EXPECT_TRUE(any_line_has(run.out, "--- [CHECK] Loaded 1 manual category override(s). ---"));
  std::vector<std::string> twice = skipped;
  twice.insert(twice.end(), skipped.begin(), skipped.end());
  EXPECT_EQ(run.err, twice);
  const auto state = read_stored_state(db_file());
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->assignments.empty());
  EXPECT_EQ(state->overrides.size(), 5U);
  EXPECT_EQ(state->overrides.at("C2|K3|2024-03"), "many");
}

// A ledger table that another program rebuilt WITHOUT ROWID has no rowids to read in parts by: it
// is read whole, and the start shows what was stored as it does for the table as built.
TEST_F(FaultTest, LedgerTableWithoutRowidsLoadsWhole) {
  store_both_decisions();
  execute_sql(db_file(),
              "CREATE TABLE rebuilt (row INTEGER PRIMARY KEY, account, amount, customer_id, "
              "customer_name, contract_id, contract_name, posting_date, \"reference_no.\") "
              "WITHOUT ROWID; "
              "INSERT INTO rebuilt SELECT rowid, account, amount, customer_id, customer_name, "
              "contract_id, contract_name, posting_date, \"reference_no.\" FROM ledger; "
              "DROP TABLE ledger; ALTER TABLE rebuilt RENAME TO ledger");
  const AppRun run = run_app(dir.path());
  ASSERT_FALSE(any_line_has(run.out, "Data Load Error")) << run.err.front();
  expect_next_start_shows_both();
}

// Contract lines enough that the first build is still writing them, its second table, when the
// kill lands: written row by row, or encoded side by side first and then copied into the file.
struct LargeContracts {
  const char* name;
  int rows;
  std::size_t description_bytes;
};

void PrintTo(const LargeContracts& contracts, std::ostream* out) { *out << contracts.name; }

void write_large_contracts(const TempDir& dir, const LargeContracts& size) {
  std::string contracts(HANDLER_CONTRACTS_CSV.substr(0, HANDLER_CONTRACTS_CSV.find('\n') + 1));
  const std::string description(size.description_bytes, 'd');
  for (int i = 0; i < size.rows; ++i) {
    const std::string n = std::to_string(i % 40);
    contracts += "C" + n + ",Customer " + n + ",K" + n + ",Contract " + n + "," +
                 std::to_string(i) + ",M100," + description + ",2024-0" +
                 std::to_string(1 + i % 3) + "-01,100,Active,\n";
  }
  dir.write("data_source/contracts.csv", contracts);
}

class KilledBuild : public FaultTest, public ::testing::WithParamInterface<LargeContracts> {};

TEST_P(KilledBuild, FirstBuildKilledHalfWayBuildsCleanlyAtTheNextStart) {
  write_large_contracts(dir, GetParam());
  const fs::path journal = dir.path() / "data_source/mrr_data.db-journal";
  {
    ChildProcess program(CORVANTA_PROGRAM, {}, dir.path());
    // The journal stands from the build's first write to its commit; a file grown past the
    // small ledger means the contracts are being written.
    std::error_code ec;
    ASSERT_TRUE(program.wait_until([&] {
      return fs::exists(journal, ec) && fs::file_size(db_file(), ec) > 8U << 20 && !ec;
    })) << "the build never reached the contract lines";
    const ChildExit killed = program.kill_now();
    EXPECT_TRUE(killed.killed_by_signal);
    EXPECT_FALSE(any_line_has(program.out_lines(), "Database initialized successfully"))
        << "the kill came after the build";
  }
  ASSERT_TRUE(fs::exists(journal)) << "no build in progress was interrupted";

  const AppRun next = run_app(dir.path());
  const std::vector<std::string> lines = data_lines(next.out);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[0], "--- [CHECK] Database not found. Creating new DB from CSV sources... ---");
  EXPECT_EQ(lines[1], "--- [CHECK] Database initialized successfully. ---");
  EXPECT_FALSE(any_line_has(next.out, "Data Load Error")) << next.out.back();
  EXPECT_TRUE(next.err.empty()) << next.err.front();
  EXPECT_FALSE(fs::exists(journal));
  const auto state = read_stored_state(db_file());
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->integrity, "ok");
  EXPECT_EQ(state->rows("ledger"), 15);
  EXPECT_EQ(state->rows("contracts"), GetParam().rows);
}

// 20,000 lines of about 2 kB (some 40 MB) stay below what is staged; 250,000 short ones (some
// 50 MB) are staged in two parts.
INSTANTIATE_TEST_SUITE_P(Contracts, KilledBuild,
                         ::testing::Values(LargeContracts{"RowByRow", 20000, 2000},
                                           LargeContracts{"Staged", 250000, 120}),
                         [](const ::testing::TestParamInfo<LargeContracts>& contracts) {
                           return std::string(contracts.param.name);
                         });

}  // namespace
}  // namespace corvanta::testing
