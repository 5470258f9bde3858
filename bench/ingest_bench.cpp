// First build of the database from the large generated data set, whole and in its two halves
// (reading the files, writing the tables), and the start-up read of the ledger table.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "store/connection.h"
#include "store/database.h"
#include "store/paths.h"
#include "store/queries.h"
#include "store/table_io.h"
#include "support/bench_data.h"
#include "table/csv_reader.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

// A scratch working directory whose data_source links to the generated ledger and contracts.
class BuildDir {
 public:
  BuildDir() {
    std::string pattern = (fs::temp_directory_path() / "corvanta-ingest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const fs::path data = bench::generated_data("L");
    fs::create_directories(root_ / DATA_DIR);
    for (const char* file : {"ledger.csv", "contracts.csv"}) {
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

void BM_FirstBuildL(benchmark::State& state) {
  BuildDir dir;
  double rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BuildDir::remove_database();
    state.ResumeTiming();
    {
      QuietStdout quiet;
      Connection db = init_database();
      benchmark::DoNotOptimize(db);
    }
    state.PauseTiming();
    Connection db{fs::path(DB_PATH)};
    const Table count = read_query(db,
                                   "SELECT (SELECT count(*) FROM ledger) + "
                                   "(SELECT count(*) FROM contracts)");
    if (count.rows() != 1) state.SkipWithError("the build wrote nothing");
    rows = count.rows() == 1 ? count.at(0, 0).to_double() : 0;
    state.ResumeTiming();
  }
  report(state, rows, dir.bytes());
}
BENCHMARK(BM_FirstBuildL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadCsvL(benchmark::State& state) {
  BuildDir dir;
  double rows = 0;
  for (auto _ : state) {
    const Table ledger = read_csv(fs::path(LEDGER_CSV_PATH));
    const Table contracts = read_csv(fs::path(CONTRACTS_CSV_PATH));
    rows = static_cast<double>(ledger.rows() + contracts.rows());
  }
  report(state, rows, dir.bytes());
}
BENCHMARK(BM_ReadCsvL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WriteTablesL(benchmark::State& state) {
  BuildDir dir;
  const Table ledger = read_csv(fs::path(LEDGER_CSV_PATH));
  const Table contracts = read_csv(fs::path(CONTRACTS_CSV_PATH));
  for (auto _ : state) {
    state.PauseTiming();
    BuildDir::remove_database();
    state.ResumeTiming();
    Connection db{fs::path(DB_PATH)};
    Transaction build(db);
    write_table(db, "ledger", ledger);
    write_table(db, "contracts", contracts);
    build.commit();
  }
  report(state, static_cast<double>(ledger.rows() + contracts.rows()), dir.bytes());
}
BENCHMARK(BM_WriteTablesL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What the start-up pipeline does next with the built file.
void BM_ReadLedgerTableL(benchmark::State& state) {
  BuildDir dir;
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
