// The workbook export of the large generated data set: the three pivot sheets cut to their active
// rows, the MRR summary and both backlog sheets, written and saved to a file.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analytics/backlog.h"
#include "analytics/categories.h"
#include "analytics/months.h"
#include "analytics/pivots.h"
#include "export/export_workbook.h"
#include "export/workbook.h"
#include "support/bench_data.h"

namespace corvanta {
namespace {

using bench::read_input;

// What the window hands the export: key columns and visible months, and by number the rows whose
// absolute amounts over those months sum to more than 0.01.
TableRows active_rows(const Table& df, const std::vector<MonthLabel>& months) {
  // Columns that aren't months come first, in table order, followed by the months in the order of
  // the list.
  std::vector<std::string> keep_columns;
  for (const std::string& name : df.names()) {
    if (!is_month_column(name)) keep_columns.push_back(name);
  }
  std::vector<std::size_t> month_cols;
  for (const MonthLabel& month : months) {
    // A month without a column in this table is skipped, so the pivots may cover different months
    // than the list, and the result has no gap for it.
    if (const auto c = df.find(month)) {
      month_cols.push_back(*c);
      keep_columns.push_back(month);
    }
  }
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < df.rows(); ++r) {
    double activity = 0.0;
    // Absolute values stop opposite amounts from cancelling: +50 and -50 give an activity of 100
    // and keep the row, where a plain sum would give 0 and lose it.
    for (std::size_t c : month_cols) activity += std::fabs(df.at(r, c).to_double());
    if (activity > 0.01) rows.push_back(r);
  }
  return {df.select_columns(keep_columns), std::move(rows)};
}

// Owns everything the export reads. The pointer members of inputs that refer to the other fields
// are left for the benchmark to set, because addresses taken while the object is still a local
// being returned could dangle.
struct Window {
  std::vector<MonthLabel> visible;
  Table p_c, p_l, p_l_diff;
  CategoryMap category_map;
  Table backlog_general, backlog_recurring;
  ExportInputs inputs;
};

// Builds the window's state once, on the first call. The ledger goes into the pivot without
// assignments.
const Window& window() {
  static const Window data = [] {
    const auto dir = bench::generated_data("L");
    const Table ledger = read_input(dir / "ledger.csv");
    const Table contracts = read_input(dir / "contracts.csv");
    const Table billing = read_input(dir / "contractsbilling.csv");

    Window w;
    w.p_l = build_ledger_pivot(ledger);
    w.p_l_diff = calculate_mom_diff(w.p_l);
    ContractOutputs outputs = build_contract_outputs(contracts);
    // Moves the pivot alone out of outputs; outputs.detail is still needed for the category map
    // below.
    w.p_c = std::move(outputs.p_c);
    std::set<MonthLabel> months;
    for (const Table* t : {&w.p_c, &w.p_l}) {
      for (const std::string& name : t->names()) {
        if (is_month_column(name)) months.insert(name);
      }
    }
    w.visible.assign(months.begin(), months.end());
    w.category_map = build_contract_category_map(&outputs.detail, w.visible);
    // Runs after the contract map is built, since it extends that map in place from the ledger
    // differences.
    augment_category_map_from_ledger(w.category_map, &w.p_l_diff, w.visible);
    w.backlog_general = build_backlog_data(&billing, PS_ITEMS_GENERAL).table;
    w.backlog_recurring = build_backlog_data(&billing, PS_ITEMS_RECURRING).table;

    w.inputs.visible_months = w.visible;
    // The three cuts depend on w.visible, so the month list has to be complete by now.
    w.inputs.contracts = active_rows(w.p_c, w.visible);
    w.inputs.ledger_actuals = active_rows(w.p_l, w.visible);
    w.inputs.ledger_mom_changes = active_rows(w.p_l_diff, w.visible);
    return w;
  }();
  return data;
}

void BM_ExportWorkbook(benchmark::State& state) {
  const Window& w = window();
  // A local copy, since the shared window is const; the pointers set next refer to the static
  // window, which outlives the loop.
  ExportInputs inputs = w.inputs;
  inputs.p_l_diff = &w.p_l_diff;
  inputs.category_map = &w.category_map;
  inputs.backlog_general = &w.backlog_general;
  inputs.backlog_recurring = &w.backlog_recurring;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "corvanta_export_bench.xlsx";
  // Every iteration writes to the same path, so one file is left to measure and remove afterwards.
  for (auto _ : state) export_workbook(inputs, file);
  state.counters["months"] = static_cast<double>(w.visible.size());
  state.counters["contract_rows"] = static_cast<double>(inputs.contracts->rows.size());
  state.counters["ledger_rows"] = static_cast<double>(inputs.ledger_actuals->rows.size());
  state.counters["backlog_rows"] =
      static_cast<double>(w.backlog_general.rows() + w.backlog_recurring.rows());
  std::size_t cells = 0;
  for (const TableRows* t :
       {&*inputs.contracts, &*inputs.ledger_actuals, &*inputs.ledger_mom_changes}) {
    // Counts active rows times the table's columns less two: 3 rows of a table with 26 columns add
    // 3 * 24 = 72.
    cells += t->rows.size() * (t->table.cols() - 2);
  }
  state.counters["detail_cells"] = static_cast<double>(cells);
  // Has to precede the removal, as file_size throws for a missing file. Dividing by 1e6 gives
  // decimal megabytes.
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::filesystem::remove(file);
}

// The writer alone: as many number cells as the export writes, in rows of its width, saved to a
// file. The export cannot be faster than this.
void BM_WriterFloor(benchmark::State& state) {
  const Window& w = window();
  // The visible months plus three further columns, so 24 months make rows of 27 cells.
  const std::size_t width = w.visible.size() + 3;
  std::size_t rows = 0;
  for (const TableRows* t :
       {&*w.inputs.contracts, &*w.inputs.ledger_actuals, &*w.inputs.ledger_mom_changes}) {
    rows += t->rows.size();
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "corvanta_writer_bench.xlsx";
  for (auto _ : state) {
    // Created and closed within the iteration, so opening and saving the file count towards the
    // floor.
    Workbook workbook(file);
    Sheet sheet = workbook.add_sheet("Numbers");
    for (std::uint32_t r = 0; r < rows; ++r) {
      // The values vary by row and column and repeat every 97 rows: row 98, column 2 gives 1 *
      // 1.25 - 2 = -0.75.
      for (std::uint16_t c = 0; c < width; ++c) sheet.write_number(r, c, (r % 97) * 1.25 - c);
    }
    workbook.close();
  }
  state.counters["cells"] = static_cast<double>(rows * width);
  std::filesystem::remove(file);
}

// The fixed count of three iterations, here and for the writer, keeps the library from choosing a
// different number for each.
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriterFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace corvanta

BENCHMARK_MAIN();
