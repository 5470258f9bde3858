// Bad input files on a first start: each either builds the database or says on the console why
// it could not; the window opens either way, and a failed build leaves nothing that stops the
// next start, once the file is put right, from building cleanly.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCheckBox>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "reliability/child_process.h"
#include "reliability/reliability_fixture.h"

namespace corvanta::testing {
namespace {

const std::string NOT_FOUND =
    "--- [CHECK] Database not found. Creating new DB from CSV sources... ---";
const std::string INITIALISED = "--- [CHECK] Database initialized successfully. ---";
const std::string LOADING_BILLING =
    "--- [CHECK] Loading contractsbilling.csv into contracts_billing table... ---";
const std::string LOADED_BILLING = "--- [CHECK] Loaded 5 billing rows. ---";
const std::string BUILD_FAILED = "--- [ERROR] Initial Database Creation Failed: ";
const std::string NO_LEDGER_TABLE = "Data Load Error: no such table: ledger";

// The pipeline's lines over the fixture's contracts and `pairs` category-map pairs.
std::vector<std::string> pipeline_lines(int pairs) {
  return {"--- [CHECK] Applied 0 ledger assignment(s). ---",
          "--- [CHECK] Category map built for " + std::to_string(pairs) +
              " (customer, contract) pairs. ---",
          "--- [CHECK] Loaded 0 manual category override(s). ---"};
}

std::vector<std::string> built_lines(int pairs) {
  std::vector<std::string> lines{NOT_FOUND, INITIALISED, LOADING_BILLING, LOADED_BILLING};
  for (std::string& line : pipeline_lines(pairs)) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> failed_build_lines(const std::string& why) {
  return {NOT_FOUND, BUILD_FAILED + why + " ---", LOADING_BILLING, LOADED_BILLING, NO_LEDGER_TABLE};
}

std::string fixture_ledger_plus(std::string_view rows) {
  return std::string(HANDLER_LEDGER_CSV).append(rows);
}

// `csv` with one more column: `header` at the end of the first line, `cell` on every other.
std::string with_extra_column(std::string_view csv, std::string_view header,
                              std::string_view cell) {
  std::string out;
  bool first = true;
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find('\n', start);
    out.append(csv.substr(start, end - start)).append(",").append(first ? header : cell);
    out.push_back('\n');
    first = false;
    start = end + 1;
  }
  return out;
}

// The header of the fixture's ledger, then `gap`, then its rows.
std::string ledger_rows_after(std::string_view gap) {
  const std::string_view fixture = HANDLER_LEDGER_CSV;
  const std::size_t header_end = fixture.find('\n') + 1;
  return std::string(fixture.substr(0, header_end)).append(gap).append(fixture.substr(header_end));
}

constexpr int FIXTURE_LEDGER_ROWS = 15;
// The contracts' three pairs and two that only the ledger has.
constexpr int FIXTURE_PAIRS = 5;
constexpr int CONTRACT_PAIRS = 3;

// One text cell of a query on the built database.
std::string stored_text(const std::filesystem::path& db, const std::string& sql) {
  const auto rows = query_rows(db, sql);
  return rows.empty() || rows[0].empty() ? std::string("<no row>") : rows[0][0];
}

struct InputCase {
  std::string name;
  std::string file;  // below the working folder; no content: the file is left out
  std::function<std::string()> content;
  std::vector<std::string> lines;  // data lines of the first start
  long long ledger_rows = -1;      // rows stored when the build succeeds
  // What else the built database must hold.
  std::function<void(const std::filesystem::path& db)> check = {};
  bool as_folder = false;  // a folder of that name, holding a file, stands in its place
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

std::vector<InputCase> input_cases() {
  const std::string ledger = "data_source/ledger.csv";
  const std::string contracts = "data_source/contracts.csv";
  const std::string billing = "data_source/contractsbilling.csv";
  const std::string bad_row = "40101,-5,C1,M\xFCller,K1,Acme MS,2024-01-15,R-1\n";
  std::vector<InputCase> cases;
  cases.push_back({"missing ledger", ledger, nullptr,
                   failed_build_lines("data_source/ledger.csv: cannot be opened for reading")});
  cases.push_back({"empty ledger", ledger, [] { return std::string(); },
                   failed_build_lines("data_source/ledger.csv: no header row")});
  cases.push_back(
      {"header only", ledger,
       [] { return std::string(HANDLER_LEDGER_CSV.substr(0, HANDLER_LEDGER_CSV.find('\n') + 1)); },
       built_lines(CONTRACT_PAIRS), 0});
  cases.push_back({"not UTF-8", ledger, [bad_row] { return fixture_ledger_plus(bad_row); },
                   failed_build_lines("data_source/ledger.csv, line 17: not valid UTF-8 text")});
  cases.push_back(
      {"byte-order mark", ledger, [] { return "\xEF\xBB\xBF" + std::string(HANDLER_LEDGER_CSV); },
       built_lines(FIXTURE_PAIRS), FIXTURE_LEDGER_ROWS,
       [](const auto& db) {
         EXPECT_EQ(stored_text(db, "SELECT name FROM pragma_table_info('ledger')"), "account");
       }});
  cases.push_back(
      {"unterminated quote", ledger,
       [] { return fixture_ledger_plus("40101,-5,C1,\"Acme,K1,Acme MS,2024-01-15,R-1\n"); },
       failed_build_lines("data_source/ledger.csv, line 17: unterminated quoted field")});
  cases.push_back(
      {"stray quote", ledger,
       [] { return fixture_ledger_plus("40101,-5,C1,Ac\"me,K1,Acme MS,2024-01-15,R-1\n"); },
       failed_build_lines("data_source/ledger.csv, line 17: a quote inside an unquoted field")});
  cases.push_back({"short rows", ledger, [] { return fixture_ledger_plus("40101,-5,C1\n40101\n"); },
                   built_lines(FIXTURE_PAIRS), FIXTURE_LEDGER_ROWS + 2,
                   [](const auto& db) {
                     EXPECT_EQ(stored_text(db, "SELECT count(*) FROM ledger WHERE amount IS NULL"),
                               "1");
                   }});
  cases.push_back(
      {"long row", ledger,
       [] { return fixture_ledger_plus("40101,-5,C1,Acme,K1,Acme MS,2024-01-15,R-1,extra\n"); },
       failed_build_lines(
           "data_source/ledger.csv, line 17: more fields than the header has columns (8)")});
  cases.push_back({"headers equal once cleaned", ledger,
                   [] { return with_extra_column(HANDLER_LEDGER_CSV, " AMOUNT", "7"); },
                   failed_build_lines("data_source/ledger.csv: columns 'Amount' and ' AMOUNT' "
                                      "both become 'amount'")});
  cases.push_back({"headers equal as written", ledger,
                   [] { return with_extra_column(HANDLER_LEDGER_CSV, "Amount", "7"); },
                   built_lines(FIXTURE_PAIRS), FIXTURE_LEDGER_ROWS,
                   [](const auto& db) {
                     EXPECT_EQ(stored_text(db, "SELECT sum(\"amount.1\") FROM ledger"), "105");
                   }});
  cases.push_back({"header with quotes and SQL", contracts,
                   [] {
                     return with_extra_column(HANDLER_CONTRACTS_CSV,
                                              "\"Note\"\"); DROP TABLE ledger; --\"", "x");
                   },
                   built_lines(FIXTURE_PAIRS), FIXTURE_LEDGER_ROWS,
                   [](const auto& db) {
                     EXPECT_EQ(stored_text(db,
                                           "SELECT name FROM pragma_table_info('contracts') "
                                           "ORDER BY cid DESC LIMIT 1"),
                               "note\");_drop_table_ledger;_--");
                   }});
  cases.push_back({"one-megabyte field", ledger,
                   [] {
                     return fixture_ledger_plus("40101,-5,C1,Acme,K1,Acme MS,2024-01-15,\"" +
                                                std::string(1 << 20, 'R') + "\"\n");
                   },
                   built_lines(FIXTURE_PAIRS), FIXTURE_LEDGER_ROWS + 1,
                   [](const auto& db) {
                     EXPECT_EQ(stored_text(db, "SELECT max(length(\"reference_no.\")) FROM ledger"),
                               std::to_string(1 << 20));
                   }});
  cases.push_back({"a million blank lines", ledger,
                   [] { return ledger_rows_after(std::string(1000000, '\n')); },
                   built_lines(FIXTURE_PAIRS), FIXTURE_LEDGER_ROWS});
  cases.push_back({"billing file that is a folder",
                   billing,
                   nullptr,
                   {NOT_FOUND, INITIALISED, LOADING_BILLING,
                    "--- [ERROR] Billing data load failed: data_source/contractsbilling.csv: is a "
                    "directory ---",
                    "--- [WARN] Could not read contracts_billing table: no such table: "
                    "contracts_billing ---",
                    pipeline_lines(FIXTURE_PAIRS)[0], pipeline_lines(FIXTURE_PAIRS)[1],
                    pipeline_lines(FIXTURE_PAIRS)[2]},
                   FIXTURE_LEDGER_ROWS,
                   {},
                   true});
  return cases;
}

class InputFaults : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputFaults, FirstStartSaysWhatHappenedAndTheWindowOpens) {
  const InputCase& c = GetParam();
  const TempDir dir;
  write_handler_inputs(dir);
  std::filesystem::remove(dir.path() / c.file);
  if (c.content) dir.write(c.file, c.content());
  if (c.as_folder) dir.write(c.file + "/inside.csv", "a,b\n");

  const AppRun run = run_app(dir.path(), [](MainWindow& window) {
    // Still usable: a switch refreshes every view, with or without data.
    window.check_diff->toggle();
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.window_shown);
  EXPECT_TRUE(run.cursor_restored);
  EXPECT_TRUE(run.qt_warnings.isEmpty()) << run.qt_warnings.join('\n').toStdString();
  EXPECT_EQ(data_lines(run.out), c.lines);
  const bool built = c.ledger_rows >= 0;
  // A failed load is described on standard error, with its stack; nothing else is.
  EXPECT_EQ(any_line_has(run.err, "initial_load"), !built);
  EXPECT_EQ(without_stack_traces(run.err).size(), built ? 0U : 1U);
  EXPECT_TRUE(each_failure_has_a_trace(run.err));

  const auto state = read_stored_state(dir.path() / DB_FILE);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->integrity, "ok");
  if (built) {
    EXPECT_EQ(state->rows("ledger"), c.ledger_rows);
    EXPECT_EQ(state->rows("contracts"), 8);
    if (c.check) c.check(dir.path() / DB_FILE);
    return;
  }
  EXPECT_FALSE(state->has_table("ledger"));
  EXPECT_FALSE(state->has_table("contracts"));

  // Put right, the file builds at the next start.
  write_handler_inputs(dir);
  const AppRun next = run_app(dir.path());
  EXPECT_EQ(data_lines(next.out),
            (std::vector<std::string>{NOT_FOUND, INITIALISED, pipeline_lines(FIXTURE_PAIRS)[0],
                                      pipeline_lines(FIXTURE_PAIRS)[1],
                                      pipeline_lines(FIXTURE_PAIRS)[2]}));
  const auto rebuilt = read_stored_state(dir.path() / DB_FILE);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->rows("ledger"), FIXTURE_LEDGER_ROWS);
}

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
  std::string name;
  for (char ch : param.param.name) {
    if (std::isalnum(static_cast<unsigned char>(ch))) name.push_back(ch);
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, InputFaults, ::testing::ValuesIn(input_cases()),
                         case_name<InputCase>);

// Something at an input path that is not a file: a pipe (whose opening would wait for a writer
// for ever), a socket or a device.
enum class NotAFile { Pipe, Socket, Device };

struct NotAFileCase {
  std::string name;
  std::string file;
  NotAFile kind;
  std::vector<std::string> lines;  // data lines of the first start
  std::string kept_out;            // the table the start must not have built
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

void put_in_place(const std::filesystem::path& path, NotAFile kind) {
  std::filesystem::remove(path);
  switch (kind) {
    case NotAFile::Pipe:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case NotAFile::Socket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = path.string();
      ASSERT_LT(name.size(), sizeof address.sun_path);
      name.copy(address.sun_path, name.size());
      EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      close(fd);
      break;
    }
    case NotAFile::Device:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
  }
}

std::vector<NotAFileCase> not_a_file_cases() {
  const auto build_failed = [](const std::string& file) {
    return failed_build_lines(file + ": is not a regular file");
  };
  const std::string billing = "data_source/contractsbilling.csv";
  return {
      {"pipe as ledger", "data_source/ledger.csv", NotAFile::Pipe,
       build_failed("data_source/ledger.csv"), "ledger"},
      {"pipe as contracts", "data_source/contracts.csv", NotAFile::Pipe,
       build_failed("data_source/contracts.csv"), "contracts"},
      {"pipe as billing",
       billing,
       NotAFile::Pipe,
       {NOT_FOUND, INITIALISED, LOADING_BILLING,
        "--- [ERROR] Billing data load failed: " + billing + ": is not a regular file ---",
        "--- [WARN] Could not read contracts_billing table: no such table: contracts_billing ---",
        pipeline_lines(FIXTURE_PAIRS)[0], pipeline_lines(FIXTURE_PAIRS)[1],
        pipeline_lines(FIXTURE_PAIRS)[2]},
       "contracts_billing"},
      {"socket as ledger", "data_source/ledger.csv", NotAFile::Socket,
       build_failed("data_source/ledger.csv"), "ledger"},
      {"device as contracts", "data_source/contracts.csv", NotAFile::Device,
       build_failed("data_source/contracts.csv"), "contracts"},
  };
}

class NotAFileInput : public ::testing::TestWithParam<NotAFileCase> {};

// The real program, as a child with a time limit: the start refuses the path with the failure
// line that names it, the window opens, and nothing of that file is kept.
TEST_P(NotAFileInput, IsRefusedAndTheWindowOpens) {
  const NotAFileCase& c = GetParam();
  const TempDir dir;
  write_handler_inputs(dir);
  put_in_place(dir.path() / c.file, c.kind);

  ChildProcess program(CORVANTA_PROGRAM, {}, dir.path());
  const bool window_opened = program.wait_until(
      [&] { return any_line_has(program.out_lines(), "[timing] first event-loop tick"); },
      std::chrono::seconds(60));
  program.kill_now();
  ASSERT_TRUE(window_opened) << "the start did not reach the window";
  EXPECT_EQ(data_lines(program.out_lines()), c.lines);
  const auto state = read_stored_state(dir.path() / DB_FILE);
  ASSERT_TRUE(state.has_value());
  EXPECT_FALSE(state->has_table(c.kept_out));
}

INSTANTIATE_TEST_SUITE_P(Paths, NotAFileInput, ::testing::ValuesIn(not_a_file_cases()),
                         case_name<NotAFileCase>);

// The real program without input files: under the data-load failure's line on standard error
// comes the stack where the failure was raised, its functions named, down to the pipeline.
TEST(ProgramWithoutInputs, FailedLoadPrintsTheStackWhereItWasRaised) {
  const TempDir dir;
  ChildProcess program(CORVANTA_PROGRAM, {}, dir.path());
  const bool window_opened = program.wait_until(
      [&] { return any_line_has(program.out_lines(), "[timing] first event-loop tick"); },
      std::chrono::seconds(60));
  program.kill_now();
  ASSERT_TRUE(window_opened);
  const std::vector<std::string> err = program.err_lines();
  const auto failure = std::find(err.begin(), err.end(),
                                 "Failure in initial_load: corvanta::DatabaseError: no such "
                                 "table: ledger");
  ASSERT_NE(failure, err.end());
  ASSERT_GE(std::distance(failure, err.end()), 4);
  EXPECT_EQ(*(failure + 1), "Stack trace (where it was raised):");
  // The statement that failed, then the pipeline that ran it.
  const auto frame_of = [&](const std::string& name) {
    return std::find_if(failure + 2, err.end(), [&](const std::string& line) {
      return line.find(name) != std::string::npos;
    });
  };
  const auto prepare = frame_of("Connection7prepare");
  const auto pipeline = frame_of("MainWindow12initial_load");
  EXPECT_NE(prepare, err.end());
  EXPECT_NE(pipeline, err.end());
  EXPECT_LT(prepare, pipeline);
}

}  // namespace
}  // namespace corvanta::testing
