#pragma once
// The contracts behind one figure of the MRR summary: those that carry the category in the
// clicked month and whose ledger change there is at least 0.01 in absolute value.

#include <string>
#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "table/table.h"

namespace corvanta {

struct ContributingContract {
  std::string customer_name;
  std::string contract_name;
  std::string customer_id;
  std::string contract_id;
  // The contract's change per entry of month_cols, summed over its references.
  std::vector<double> changes;
};

struct ContributingContracts {
  // The visible months that are columns of the difference table, in visible order.
  std::vector<MonthLabel> month_cols;
  // Ordered by lower-cased customer name, then contract name; ties in ascending id order.
  std::vector<ContributingContract> matching;
};

// `p_l_diff` holds customer id, customer name, contract id and contract name at positions 0 to 3
// and its month columns by name.
[[nodiscard]] ContributingContracts contributing_contracts(
    CategoryCode category_code, const MonthLabel& clicked_month, const CategoryMap& category_map,
    const Table& p_l_diff, const std::vector<MonthLabel>& visible_months);

}  // namespace corvanta
