#pragma once
// Month pivots of ledger postings and contract lines, and their month-over-month differences.
//
// A month pivot has five key columns (customer_id, customer_name, contract_id, contract_name and
// the line number or reference), then one real column per month ascending; rows ascend by the
// keys. A pivot of no rows has the five key columns only.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "table/table.h"

namespace corvanta {

// The window-wide ledger accounts (LEDGER_TAB_MS_ACCOUNTS) as the ledger pivots take them.
[[nodiscard]] const std::vector<std::string>& ms_accounts();

// The ledger postings of the MS base accounts, by customer, contract and reference, sign
// reversed. `df` is not changed.
[[nodiscard]] Table build_ledger_pivot(const Table& df);
// The same over the given base accounts (the text of `account` before its first "-").
[[nodiscard]] Table build_ledger_pivot(const Table& df,
                                       std::span<const std::string> allowed_accounts);

// The first month column as it is, each later one minus the month column before it. Key columns
// (names without "-") come first. A table without columns gives a table without columns.
[[nodiscard]] Table calculate_mom_diff(const Table& df);

// Answers, for the item text of every row (null where the item is null), whether the row stays.
using ItemFilter = std::function<std::vector<char>(const Cells& item_texts)>;

// The contract lines ready for pivoting: item filter (or the excluded items dropped when no filter
// is given), terminated lines dropped, `month` added and undated lines dropped, `amount` numeric,
// keys healed, `mrr_category` and `item_description` texts. `df` is not changed.
[[nodiscard]] Table _preprocess_contracts_df(const Table& df, const ItemFilter& item_filter = {});

// The month pivot of prepared contract lines, keyed by the contract index columns.
[[nodiscard]] Table pivot_contract_lines(const Table& prepared);

struct ContractOutputs {
  Table p_c;     // the window-wide contract pivot
  Table detail;  // amounts per customer, contract, line, category, description and month
};
[[nodiscard]] ContractOutputs build_contract_outputs(const Table& df);

}  // namespace corvanta
