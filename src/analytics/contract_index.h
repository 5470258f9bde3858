#pragma once
// The contract lines made ready for month pivots over any set of items, as the Contracts
// sub-tabs pivot them: a pivot index with the contracts' rules, and the plain pivot where the
// index cannot stand in.

#include <span>
#include <string>

#include "analytics/pivot_index.h"
#include "table/table.h"

namespace corvanta {

class ContractIndex {
 public:
  // An index of no lines.
  ContractIndex();
  explicit ContractIndex(const Table& contract_rows);

  // The month pivot of the lines of the given items (a null item is never one of them), equal
  // cell for cell to pivot_contract_lines(_preprocess_contracts_df(rows(), filter)) with a
  // filter that keeps exactly those items, failures included.
  [[nodiscard]] Table pivot_items(std::span<const std::string> items) const;

  [[nodiscard]] const Table& rows() const { return index_.rows(); }

 private:
  PivotIndex index_;
};

// The same pivot made the plain way: the lines filtered, prepared and pivoted.
[[nodiscard]] Table plain_item_pivot(const Table& contract_rows,
                                     std::span<const std::string> items);

}  // namespace corvanta
