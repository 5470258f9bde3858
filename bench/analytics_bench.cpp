// The analytics of the start-up pipeline on the large generated data set, stage by stage and
// as a whole: stored assignments, ledger pivot and differences, contract pivot and detail table,
// the eight sub-tab pivots, the category map with its ledger fallback, both backlog tables.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analytics/backlog.h"
#include "analytics/categories.h"
#include "analytics/healing.h"
#include "analytics/months.h"
#include "analytics/pivots.h"
#include "core/task_pool.h"
#include "core/definitions.h"
#include "support/bench_data.h"

namespace corvanta {
namespace {

using bench::read_input;

// Times the analytics stages alone and chained, over one data set that is loaded once and shared
// read-only. Stage benchmarks prepare what earlier stages would deliver before their loop, so that
// work stays out of the timing. Data flows from the assigned ledger to pivots and differences and
// from the contracts to their outputs, and both branches meet in the month list and the category
// map. The last two benchmarks run that whole chain inside the loop, once in sequence and once as
// tasks, which makes their times comparable.
struct Inputs {
  Table ledger;
  Table contracts;
  Table billing;
  AssignmentMap assignments;
};

// Every 2000th posting's (reference, customer) moved to the contract of the posting 1000 rows on.
AssignmentMap some_assignments(const Table& ledger) {
  AssignmentMap out;
  const Cells& refs = ledger.column("reference_no.");
  const Cells& customers = ledger.column("customer_id");
  const Cells& contracts = ledger.column("contract_id");
  // The bound keeps r + 1000 a valid row: 5000 rows give r = 0 and 2000, since 4000 + 1000 is
  // already past the end. A ledger of 1000 rows or fewer yields an empty map.
  for (std::size_t r = 0; r + 1000 < ledger.rows(); r += 2000) {
    // Both halves of the key must be present, so a posting lacking either one contributes no
    // assignment.
    if (refs[r].is_null() || customers[r].is_null()) continue;
    // A reference and customer pair met again overwrites its earlier target, so the map can hold
    // fewer entries than the loop takes postings.
    out[{text_form_string(refs[r]), text_form_string(customers[r])}] = {
        text_form_string(contracts[r + 1000]), "Reassigned"};
  }
  return out;
}

// The function-local static runs the loader on the first call; later calls return the same object,
// so references into it stay valid for the whole run.
const Inputs& inputs() {
  static const Inputs data = [] {
    const auto dir = bench::generated_data("L");
    Inputs in{read_input(dir / "ledger.csv"),
              read_input(dir / "contracts.csv"),
              read_input(dir / "contractsbilling.csv"),
              {}};
    // Needs the ledger already in place, hence the empty map in the initializer above and the fill
    // here.
    in.assignments = some_assignments(in.ledger);
    return in;
  }();
  return data;
}

// Makes an owned vector of strings from the code list, the form in which the tab benchmarks pass
// accounts to build_ledger_pivot.
std::vector<std::string> texts_of(CodeList codes) { return {codes.begin(), codes.end()}; }

// The returned filter owns its set of ticked items, so it can outlive the caller's. It answers
// with one flag per row, in row order.
ItemFilter items_in(std::set<std::string> ticked) {
  return [ticked = std::move(ticked)](const Cells& items) {
    std::vector<char> keep(items.size());
    for (std::size_t r = 0; r < items.size(); ++r) {
      // The is_text test comes first, so as_text is reached for text cells alone; a null or
      // numeric item gets 0 and its row is not kept.
      keep[r] = items[r].is_text() && ticked.contains(std::string(items[r].as_text()));
    }
    return keep;
  };
}

// The item filters the Contracts sub-tabs start with: the listed items of each tab's table, and
// for "MS" every listed item but the excluded ones.
std::vector<ItemFilter> contract_tab_filters(const Table& contracts) {
  std::set<std::string> listed;
  for (const Value& v : contracts.column("item")) {
    // The set reduces the column to its distinct items, and null cells add none.
    if (!v.is_null()) listed.insert(text_form_string(v));
  }
  // With keep_listed true this is the intersection of the listed items and the codes, with false
  // the listed items minus the codes. For listed A, B, C and codes B, D the results are {B} and
  // {A, C}; D never appears because the contracts don't list it.
  auto among = [&](CodeList codes, bool keep_listed) {
    std::set<std::string> out;
    for (const std::string& item : listed) {
      if (contains_code(codes, item) == keep_listed) out.insert(item);
    }
    return out;
  };
  return {items_in(among(CONTRACT_TAB_PS_ITEMS, true)),
          items_in(among(CONTRACT_TAB_MS_EXCLUDED_ITEMS, false)),
          items_in(among(CONTRACT_TAB_CLOUD_ITEMS, true)),
          items_in(among(CONTRACT_TAB_OTHER_RESELL_ITEMS, true))};
}

// Merges the month columns of both pivots. The set drops months that occur in both and fixes the
// order, so the result doesn't depend on which table has a column first.
std::vector<MonthLabel> month_list(const Table& p_c, const Table& p_l) {
  std::set<MonthLabel> months;
  for (const Table* t : {&p_c, &p_l}) {
    for (const std::string& name : t->names()) {
      if (is_month_column(name)) months.insert(name);
    }
  }
  return {months.begin(), months.end()};
}

void BM_ApplyAssignments(benchmark::State& state) {
  // Fetched ahead of the loop, so even a first call that has to read the files stays out of the
  // measurement.
  const Inputs& in = inputs();
  for (auto _ : state)
    benchmark::DoNotOptimize(apply_ledger_assignments(in.ledger, in.assignments));
  state.counters["assignments"] = static_cast<double>(in.assignments.size());
}

void BM_LedgerPivotAndDiff(benchmark::State& state) {
  // The assigned ledger is the input of this stage, so it is made once here and not timed.
  const Table df_l = apply_ledger_assignments(inputs().ledger, inputs().assignments);
  for (auto _ : state) {
    const Table p_l = build_ledger_pivot(df_l);
    // The difference is computed from the pivot of the same iteration, so the figure covers both
    // steps.
    benchmark::DoNotOptimize(calculate_mom_diff(p_l));
  }
}

void BM_ContractOutputs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_contract_outputs(inputs().contracts));
}

void BM_LedgerTabPivots(benchmark::State& state) {
  const Table df_l = apply_ledger_assignments(inputs().ledger, inputs().assignments);
  for (auto _ : state) {
    for (const TabAccounts& tab : LEDGER_TAB_ACCOUNTS) {
      // Each tab pivots the full assigned ledger again with its own accounts; the conversion of
      // the codes to strings is part of the timed work.
      const Table pivot = build_ledger_pivot(df_l, texts_of(tab.accounts));
      benchmark::DoNotOptimize(calculate_mom_diff(pivot));
    }
  }
}

void BM_ContractTabPivots(benchmark::State& state) {
  const Table& contracts = inputs().contracts;
  // Built before the loop because the filters depend on the contracts alone; the loop times
  // applying them, the preprocessing and the pivot.
  const std::vector<ItemFilter> filters = contract_tab_filters(contracts);
  for (auto _ : state) {
    for (const ItemFilter& filter : filters) {
      benchmark::DoNotOptimize(pivot_contract_lines(_preprocess_contracts_df(contracts, filter)));
    }
  }
}

void BM_CategoryMap(benchmark::State& state) {
  const Inputs& in = inputs();
  const Table p_l = build_ledger_pivot(apply_ledger_assignments(in.ledger, in.assignments));
  const Table p_l_diff = calculate_mom_diff(p_l);
  const ContractOutputs contracts = build_contract_outputs(in.contracts);
  // The months come from the contract pivot and the ledger pivot together, so both must exist
  // before the map can be built.
  const std::vector<MonthLabel> months = month_list(contracts.p_c, p_l);
  for (auto _ : state) {
    const CategoryMap contracts_only = build_contract_category_map(&contracts.detail, months);
    // The ledger step changes the map it is given, so each iteration hands it a fresh copy of the
    // contract map. That copy is part of the measured time.
    CategoryMap working = contracts_only;
    benchmark::DoNotOptimize(augment_category_map_from_ledger(working, &p_l_diff, months));
    // Set inside the loop because the map dies with the iteration; the last iteration's size is
    // what remains.
    state.counters["pairs"] = static_cast<double>(working.size());
  }
}

void BM_Backlog(benchmark::State& state) {
  const Table& billing = inputs().billing;
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_backlog_data(&billing, PS_ITEMS_GENERAL));
    benchmark::DoNotOptimize(build_backlog_data(&billing, PS_ITEMS_RECURRING));
  }
}

// Everything the start-up pipeline asks of the analytics, in its order.
void BM_StartupAnalytics(benchmark::State& state) {
  const Inputs& in = inputs();
  // The filters are inputs here too and stay outside the timing, as in the side-by-side variant.
  const std::vector<ItemFilter> filters = contract_tab_filters(in.contracts);
  for (auto _ : state) {
    // One assigned ledger serves the main pivot and all tab pivots of the iteration.
    const Table df_l = apply_ledger_assignments(in.ledger, in.assignments);
    const Table p_l = build_ledger_pivot(df_l);
    const Table p_l_diff = calculate_mom_diff(p_l);
    const ContractOutputs contracts = build_contract_outputs(in.contracts);
    for (const TabAccounts& tab : LEDGER_TAB_ACCOUNTS) {
      const Table pivot = build_ledger_pivot(df_l, texts_of(tab.accounts));
      benchmark::DoNotOptimize(calculate_mom_diff(pivot));
    }
    for (const ItemFilter& filter : filters) {
      benchmark::DoNotOptimize(
          pivot_contract_lines(_preprocess_contracts_df(in.contracts, filter)));
    }
    benchmark::DoNotOptimize(build_backlog_data(&in.billing, PS_ITEMS_GENERAL));
    benchmark::DoNotOptimize(build_backlog_data(&in.billing, PS_ITEMS_RECURRING));
    const std::vector<MonthLabel> months = month_list(contracts.p_c, p_l);
    const CategoryMap contracts_only = build_contract_category_map(&contracts.detail, months);
    CategoryMap working = contracts_only;
    benchmark::DoNotOptimize(augment_category_map_from_ledger(working, &p_l_diff, months));
  }
}

// The same steps as the start-up pipeline runs them: the assignments, then every pivot and the
// backlog side by side, then the category map.
void BM_StartupAnalyticsSideBySide(benchmark::State& state) {
  const Inputs& in = inputs();
  const std::vector<ItemFilter> filters = contract_tab_filters(in.contracts);
  for (auto _ : state) {
    const Table df_l = apply_ledger_assignments(in.ledger, in.assignments);
    // These results outlive the tasks because the category map needs them afterwards. Each is
    // written by one task alone, so the tasks need no lock among themselves.
    Table p_l;
    Table p_l_diff;
    ContractOutputs contracts;
    // The pivot and its difference share a task because the second reads the first; split in two,
    // they would race.
    std::vector<std::function<void()>> tasks{
        [&] {
          p_l = build_ledger_pivot(df_l);
          p_l_diff = calculate_mom_diff(p_l);
        },
        [&] { contracts = build_contract_outputs(in.contracts); },
        [&] { benchmark::DoNotOptimize(build_backlog_data(&in.billing, PS_ITEMS_GENERAL)); },
        [&] { benchmark::DoNotOptimize(build_backlog_data(&in.billing, PS_ITEMS_RECURRING)); },
    };
    for (const TabAccounts& tab : LEDGER_TAB_ACCOUNTS) {
      // The captured references stay valid: tab names an element of the account list, not a loop
      // copy, and df_l lives until the end of the iteration.
      tasks.emplace_back([&df_l, &tab] {
        const Table pivot = build_ledger_pivot(df_l, texts_of(tab.accounts));
        benchmark::DoNotOptimize(calculate_mom_diff(pivot));
      });
    }
    for (const ItemFilter& filter : filters) {
      tasks.emplace_back([&in, &filter] {
        benchmark::DoNotOptimize(
            pivot_contract_lines(_preprocess_contracts_df(in.contracts, filter)));
      });
    }
    // The code below reads p_l, p_l_diff and contracts, so it has to come after the tasks have
    // finished.
    run_side_by_side(tasks);
    const std::vector<MonthLabel> months = month_list(contracts.p_c, p_l);
    // Unlike the sequential variant, the contract map is extended directly, without an
    // intermediate copy.
    CategoryMap working = build_contract_category_map(&contracts.detail, months);
    benchmark::DoNotOptimize(augment_category_map_from_ledger(working, &p_l_diff, months));
  }
}

BENCHMARK(BM_ApplyAssignments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerPivotAndDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContractOutputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerTabPivots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContractTabPivots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backlog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupAnalytics)->Unit(benchmark::kMillisecond);
// Measured by wall clock, since the main thread's processor time would not count work done on
// other threads.
BENCHMARK(BM_StartupAnalyticsSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  (void)corvanta::inputs();  // read the data before anything is timed or profiled
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
