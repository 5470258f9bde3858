#pragma once
// The MRR category engine: codes per (customer, contract, month) from the contract lines, the
// ledger fallback for months the contracts leave at 0, and the per-category monthly totals.

#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// One entry per (customer id, contract id) of the detail table, each holding every month of
// `all_months` (0 where the contracts show no movement). `detail_df` may be null.
[[nodiscard]] CategoryMap build_contract_category_map(const Table* detail_df,
                                                      const std::vector<MonthLabel>& all_months);

// Fills 2 / -2 into the months of `category_map` that hold 0 or nothing, from the ledger's
// month-over-month changes per (customer_id, contract_id); pairs only the ledger knows are added
// with just the months filled. Changes `category_map` and returns it. `ledger_diff_df` may be
// null.
CategoryMap& augment_category_map_from_ledger(CategoryMap& category_map,
                                              const Table* ledger_diff_df,
                                              const std::vector<MonthLabel>& all_months);

// The ledger fallback in two halves, so that the first, which does not need the map, can run
// beside the making of the map: the ledger's month-over-month changes summed per (customer id,
// contract id), as texts, over the month columns that are in `all_months` ...
struct LedgerPairChanges {
  std::vector<ContractKey> pairs;           // by first appearance
  std::vector<MonthLabel> months;           // in column order
  std::vector<std::vector<double>> sums;    // [month][pair]
};
[[nodiscard]] LedgerPairChanges ledger_pair_changes(const Table* ledger_diff_df,
                                                    const std::vector<MonthLabel>& all_months);
// ... then 2 / -2 filled from them into the months that hold 0 or nothing. Changes
// `category_map` and returns it.
CategoryMap& fill_from_ledger_changes(CategoryMap& category_map, const LedgerPairChanges& changes);

// The fallback again for the given pairs only, after the ledger changes moved: `base_map` held
// augment_category_map_from_ledger of `contracts_only` and earlier changes. Each pair of `pairs`
// gets what the full fallback over `ledger_diff_df` would give it (its contract codes filled from
// the ledger, or no entry when neither side has the pair); the other pairs stay. So the result is
// the full fallback whenever `pairs` holds every pair whose ledger rows changed. Changes
// `base_map` and returns it.
CategoryMap& refill_category_pairs(CategoryMap& base_map, const CategoryMap& contracts_only,
                                   const Table* ledger_diff_df,
                                   const std::vector<MonthLabel>& all_months,
                                   const ContractKeySet& pairs);

// The difference table summed per (column 0, column 2) over `month_cols`, groups ascending by
// customer id then contract id. Columns: [name of column 0, name of column 2, months...]. A table
// with fewer than three columns gives a table without columns.
[[nodiscard]] Table contract_totals_by_pair(const Table& diff,
                                            const std::vector<MonthLabel>& month_cols);

// Per code and month, the sum of the contract totals whose month carries that code (code 0 and
// amounts below 0.01 in absolute value left out). Columns 0 and 1 of `contract_totals` are the
// customer and contract id; its month columns are found by name.
[[nodiscard]] CatAmounts _aggregate_summary_by_category(const CategoryMap& category_map,
                                                        const Table& contract_totals,
                                                        const std::vector<MonthLabel>& month_cols);

}  // namespace corvanta
