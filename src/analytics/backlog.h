#pragma once
// The backlog of PS items: scheduled and billed amounts per customer, contract and month.

#include "core/definitions.h"
#include "core/types.h"
#include "table/table.h"

namespace corvanta {

struct BacklogData {
  // customer_id, customer_name, contract_id, contract_name, month, amount, billed; one row per
  // distinct first five values, in order of first appearance.
  Table table;
  // The (customer, contract) pairs with at least one unbilled row.
  ContractKeySet has_remaining_keys;
};

// The billing rows of `items`, terminated and undated rows left out. `df` may be null; null or
// row-less input gives a table without columns.
[[nodiscard]] BacklogData build_backlog_data(const Table* df, CodeList items = PS_ITEMS_GENERAL);

}  // namespace corvanta
