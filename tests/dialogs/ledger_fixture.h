#pragma once
// Ledger rows as the main window holds them, built row by row for the dialog tests.

#include <string>
#include <vector>

#include "table/table.h"

namespace corvanta::testing {

struct LedgerRow {
  Value account;
  Value amount;
  Value customer_id;
  Value customer_name;
  Value contract_id;
  Value contract_name;
  Value posting_date;
  Value reference;
};

inline Value txt(const char* s) { return Value::text(s); }

// The eight ledger columns; with `titles` also `account_title`, one per row.
inline Table ledger_table(const std::vector<LedgerRow>& rows,
                          const std::vector<Value>* titles = nullptr) {
  const char* names[] = {"account",     "amount",        "customer_id",  "customer_name",
                         "contract_id", "contract_name", "posting_date", "reference_no."};
  std::vector<Cells> cols(8);
  for (const LedgerRow& row : rows) {
    const Value* cells[] = {&row.account,       &row.amount,      &row.customer_id,
                            &row.customer_name, &row.contract_id, &row.contract_name,
                            &row.posting_date,  &row.reference};
    for (std::size_t c = 0; c < 8; ++c) cols[c].push_back(*cells[c]);
  }
  Table table;
  for (std::size_t c = 0; c < 8; ++c) table.add_column(names[c], cols[c]);
  if (titles != nullptr) table.add_column("account_title", *titles);
  return table;
}

}  // namespace corvanta::testing
