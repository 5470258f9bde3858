#pragma once
// The contracts a ledger reference can be assigned to, read straight from the `contracts` table
// on connections of their own. A failed read gives an empty list and its cause: the dialog then
// offers nothing rather than failing, and can say why.

#include <optional>
#include <string>
#include <vector>

#include "core/types.h"

namespace corvanta {

struct CustomerContract {
  std::string customer_name;
  std::string contract_id;
  std::string contract_name;
};

// The rows a read found, or none and why it failed.
template <typename Row>
struct ContractRead {
  std::vector<Row> rows;
  // The cause in the database's words, or that there is no database file; none after a sound
  // read.
  std::optional<std::string> failure;
};

// The customer's contracts, ordered by their stored names. A stored numeric customer id matches
// a text that reads as the same number.
[[nodiscard]] ContractRead<ContractPair> _load_contracts(const std::string& customer_id);

// Every customer's contracts, ordered by stored customer name, then contract name.
[[nodiscard]] ContractRead<CustomerContract> _load_all_contracts();

}  // namespace corvanta
