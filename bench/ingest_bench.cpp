// First build of the database from the large and the wide generated data sets, whole as the
// start-up runs it (the three files read, the tables written, the rows offered as read) and in
// its two halves (reading the files, writing the tables), and the later start-up's read of the
// ledger table. The wide data is the scale "W" below $CORVANTA_BENCH_DATA; a scale that cannot be
// had is reported as skipped.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/database.h"
#include "store/paths.h"
#include "store/queries.h"
#include "store/staged_tables.h"
#include "store/table_io.h"
#include "support/bench_data.h"
#include "table/csv_reader.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

// A scratch working directory whose data_source links to the generated input files of a scale.
class BuildDir {
 public:
  BuildDir(std::string_view scale, bool with_billing) {
    std::string pattern = (fs::temp_directory_path() / "corvanta-ingest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const fs::path data = bench::generated_data(scale);
    fs::create_directories(root_ / DATA_DIR);
    std::vector<const char*> files{"ledger.csv", "contracts.csv"};
    if (with_billing) files.push_back("contractsbilling.csv");
    for (const char* file : files) {
      fs::create_symlink(data / file, root_ / DATA_DIR / file);
      bytes_ += static_cast<double>(fs::file_size(data / file));
    }
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  ~BuildDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(root_, ec);
  }
  BuildDir(const BuildDir&) = delete;
  BuildDir& operator=(const BuildDir&) = delete;

  [[nodiscard]] double bytes() const { return bytes_; }
  static void remove_database() { fs::remove(fs::path(DB_PATH)); }

 private:
  fs::path root_;
  fs::path previous_;
  double bytes_ = 0;
};

void report(benchmark::State& state, double rows, double bytes) {
  state.counters["rows/s"] =
      benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] =
      benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rows"] = rows;
}

// The console lines of init_database would drown the report; send them away while timing.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(fileno(stdout))) {
    std::fflush(stdout);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) throw std::runtime_error("freopen");
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

// The scale's folder, or none after reporting the benchmark skipped.
std::unique_ptr<BuildDir> build_dir(benchmark::State& state, std::string_view scale,
                                    bool with_billing) {
  try {
    return std::make_unique<BuildDir>(scale, with_billing);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// Same names and cells, reals bit for bit.
bool identical(const Table& a, const Table& b) {
  if (a.names() != b.names() || a.rows() != b.rows()) return false;
  for (std::size_t c = 0; c < a.cols(); ++c) {
    for (std::size_t r = 0; r < a.rows(); ++r) {
      const Value x = a.at(r, c);
      const Value y = b.at(r, c);
      if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
  }
  return true;
}

// The first start's ingestion: from the input files to the three tables as the start-up reads
// them, the database built and committed. Afterwards the rows offered are checked against the
// rows the start-up's queries read from the built file.
void BM_FirstBuild(benchmark::State& state, std::string_view scale) {
  const std::unique_ptr<BuildDir> dir = build_dir(state, scale, true);
  if (!dir) return;
  double rows = 0;
  IngestedRows ingested;
  for (auto _ : state) {
    state.PauseTiming();
    BuildDir::remove_database();
    state.ResumeTiming();
    {
      QuietStdout quiet;
      Connection db = init_database({LEDGER_SQL, CONTRACTS_SQL, BILLING_SQL}, ingested);
      benchmark::DoNotOptimize(db);
    }
    state.PauseTiming();
    if (!ingested.ledger || !ingested.contracts || !ingested.billing) {
      state.SkipWithError("the build offered no rows");
      break;
    }
    rows = static_cast<double>(ingested.ledger->rows() + ingested.contracts->rows() +
                               ingested.billing->rows());
    state.ResumeTiming();
  }
  if (ingested.ledger && ingested.contracts && ingested.billing) {
    Connection db{fs::path(DB_PATH)};
    if (!identical(*ingested.ledger, read_query(db, LEDGER_SQL)) ||
        !identical(*ingested.contracts, read_query(db, CONTRACTS_SQL)) ||
        !identical(*ingested.billing, read_query(db, BILLING_SQL))) {
      state.SkipWithError("the rows offered differ from the rows read");
    }
  }
  report(state, rows, dir->bytes());
}
BENCHMARK_CAPTURE(BM_FirstBuild, L, "L")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstBuild, W, "W")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Each file read in pieces side by side; afterwards checked against a read in one piece.
void BM_ReadCsv(benchmark::State& state, std::string_view scale) {
  const std::unique_ptr<BuildDir> dir = build_dir(state, scale, false);
  if (!dir) return;
  double rows = 0;
  for (auto _ : state) {
    const Table ledger = read_csv(fs::path(LEDGER_CSV_PATH));
    const Table contracts = read_csv(fs::path(CONTRACTS_CSV_PATH));
    rows = static_cast<double>(ledger.rows() + contracts.rows());
  }
  for (const std::string_view path : {LEDGER_CSV_PATH, CONTRACTS_CSV_PATH}) {
    std::ifstream in{fs::path(path), std::ios::binary};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!identical(parse_csv(text, path), parse_csv(text, path, 1))) {
      state.SkipWithError("a read in pieces differs from a read in one piece");
    }
  }
  report(state, rows, dir->bytes());
}
BENCHMARK_CAPTURE(BM_ReadCsv, L, "L")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadCsv, W, "W")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Ledger and contracts written as the first build writes them: staged side by side, then copied
// into the file in one transaction.
void BM_WriteTables(benchmark::State& state, std::string_view scale) {
  const std::unique_ptr<BuildDir> dir = build_dir(state, scale, false);
  if (!dir) return;
  const Table ledger = bench::read_input(LEDGER_CSV_PATH);
  const Table contracts = bench::read_input(CONTRACTS_CSV_PATH);
  for (auto _ : state) {
    state.PauseTiming();
    BuildDir::remove_database();
    state.ResumeTiming();
    Connection db{fs::path(DB_PATH)};
    db.execute("PRAGMA page_size = 32768");  // as the build sets it
    StagedTables staged(db, {&ledger, &contracts});
    Transaction build(db);
    staged.write(0, "ledger");
    staged.write(1, "contracts");
    build.commit();
  }
  report(state, static_cast<double>(ledger.rows() + contracts.rows()), dir->bytes());
}
BENCHMARK_CAPTURE(BM_WriteTables, L, "L")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WriteTables, W, "W")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// What the start-up pipeline does next with the built file.
void BM_ReadLedgerTableL(benchmark::State& state) {
  BuildDir dir("L", false);
  {
    QuietStdout quiet;
    Connection built = init_database();
  }
  double rows = 0;
  for (auto _ : state) {
    Connection db{fs::path(DB_PATH)};
    const Table ledger = read_query(db, LEDGER_SQL);
    rows = static_cast<double>(ledger.rows());
  }
  state.counters["rows/s"] =
      benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadLedgerTableL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace corvanta

BENCHMARK_MAIN();
