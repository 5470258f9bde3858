#pragma once
// The contracts a ledger reference can be assigned to, read straight from the `contracts` table
// on connections of their own. A failed read gives an empty list: the dialog then offers nothing
// rather than failing.

#include <string>
#include <vector>

#include "core/types.h"

namespace corvanta {

struct CustomerContract {
  std::string customer_name;
  std::string contract_id;
  std::string contract_name;
};

// The customer's contracts, ordered by their stored names. A stored numeric customer id matches
// a text that reads as the same number.
[[nodiscard]] std::vector<ContractPair> _load_contracts(const std::string& customer_id);

// Every customer's contracts, ordered by stored customer name, then contract name.
[[nodiscard]] std::vector<CustomerContract> _load_all_contracts();

}  // namespace corvanta
