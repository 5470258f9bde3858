// Building the report models of one refresh on the large generated data set: the Ledger MS tree
// (all months visible, category rows, assignable lines), its difference view, and the MRR
// summary; and, for scale, a ledger tree of 100,000 references (the first rows of the pivot of
// every ledger account). Each iteration also drops the model, as a refresh drops the previous one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "analytics/categories.h"
#include "analytics/healing.h"
#include "analytics/months.h"
#include "analytics/pivots.h"
#include "core/definitions.h"
#include "models/summary_builder.h"
#include "models/tree_builder.h"
#include "support/bench_data.h"

namespace corvanta {
namespace {

using bench::read_input;

// Times building the tree and summary models from analytics results that are prepared once and
// then only read. views() computes pivots, differences, months and category map on its first call,
// and ms_options() wires them into the options of a tree. The three tree benchmarks share
// build_trees() and differ in the pivot and the difference flag they pass, while the summary
// benchmark builds straight from the category map.
struct Views {
  Table p_l;
  Table p_l_100k;
  Table p_l_diff;
  std::vector<MonthLabel> months;
  CategoryMap category_map;
  OverrideKeySet manual_keys;
  AssignmentKeySet assigned_refs;
};

const Views& views() {
  static const Views data = [] {
    const auto dir = bench::generated_data("L");
    Views v;
    // The empty assignment map moves no posting, but the ledger still passes through the same step
    // as in the pipeline.
    const Table ledger = apply_ledger_assignments(read_input(dir / "ledger.csv"), {});
    v.p_l = build_ledger_pivot(ledger);
    v.p_l_diff = calculate_mom_diff(v.p_l);
    std::vector<std::string> all_accounts;
    for (const TabAccounts& tab : LEDGER_TAB_ACCOUNTS)
      all_accounts.insert(all_accounts.end(), tab.accounts.begin(), tab.accounts.end());
    const Table every_account = build_ledger_pivot(ledger, all_accounts);
    // Capped at the rows available: a pivot of 250,000 rows gives 100,000 numbers, one of 60,000
    // gives 60,000, so take_rows is never asked for a row past the end.
    std::vector<std::size_t> first_rows(std::min<std::size_t>(100000, every_account.rows()));
    std::iota(first_rows.begin(), first_rows.end(), std::size_t{0});
    v.p_l_100k = every_account.take_rows(first_rows);
    const ContractOutputs contracts = build_contract_outputs(read_input(dir / "contracts.csv"));
    std::set<MonthLabel> months;
    // The cast gives both list elements one type; v is not const here, so &v.p_l would be a plain
    // Table* and the list's type could not be deduced.
    for (const Table* t : {&contracts.p_c, static_cast<const Table*>(&v.p_l)}) {
      for (const std::string& name : t->names()) {
        if (is_month_column(name)) months.insert(name);
      }
    }
    v.months.assign(months.begin(), months.end());
    v.category_map = build_contract_category_map(&contracts.detail, v.months);
    // Needs the contract map, the differences and the month list, so it comes last.
    augment_category_map_from_ledger(v.category_map, &v.p_l_diff, v.months);
    return v;
  }();
  return data;
}

// The options hold pointers into v, so v must outlive them; the static object from views() does.
// The two key sets are never filled, so the trees are built with empty sets, not null pointers.
TreeOptions ms_options(const Views& v, bool diff) {
  TreeOptions options;
  options.is_ledger = true;
  options.is_diff_view = diff;
  options.category_map = &v.category_map;
  options.manual_keys = &v.manual_keys;
  options.assigned_refs = &v.assigned_refs;
  return options;
}

void build_trees(benchmark::State& state, const Table& pivot, bool diff) {
  const Views& v = views();
  const TreeOptions options = ms_options(v, diff);
  for (auto _ : state) {
    // Passes the last month of the sorted list as the single month. The list must not be empty,
    // since back() on an empty vector is undefined.
    auto model = build_qt_model(pivot, v.months.back(), v.months, options);
    benchmark::DoNotOptimize(model.get());
  }
  // Counts the rows of the pivot passed in, not the nodes of the model built from it.
  state.counters["rows"] = static_cast<double>(pivot.rows());
  state.counters["months"] = static_cast<double>(v.months.size());
}

void BM_LedgerMsTree(benchmark::State& state) { build_trees(state, views().p_l, false); }
void BM_LedgerTree100k(benchmark::State& state) { build_trees(state, views().p_l_100k, false); }
// The flag has to go with the table: true belongs to the differences, false to the two pivots of
// amounts above.
void BM_LedgerMsDiffTree(benchmark::State& state) { build_trees(state, views().p_l_diff, true); }

void BM_CategorySummary(benchmark::State& state) {
  const Views& v = views();
  for (auto _ : state) {
    auto model = build_category_summary_model(v.category_map, &v.p_l_diff, v.months);
    benchmark::DoNotOptimize(model.get());
  }
}

BENCHMARK(BM_LedgerMsTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerTree100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerMsDiffTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategorySummary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvanta

BENCHMARK_MAIN();
