/*
 * Names the columns, and their order, in which the ingested tables are read.
 */
#pragma once
// Read queries of the ingested tables.

#include <string_view>

namespace corvanta {

// The quotes make the trailing dot part of the column name; without them SQLite would read it as a
// qualifier and reject the query.
inline constexpr std::string_view LEDGER_SQL =
    "SELECT account, amount, customer_id, customer_name, contract_id, contract_name, "
    "posting_date, \"reference_no.\" FROM ledger";
inline constexpr std::string_view CONTRACTS_SQL =
    "SELECT customer_id, customer_name, contract_id, contract_name, line_number, item, "
    "item_description, scheduled_posting_date, amount, status, mrr_category FROM contracts";
inline constexpr std::string_view BILLING_SQL =
    "SELECT customer_id, customer_name, contract_id, contract_name, item, "
    "scheduled_billing_date, amount, billed, status FROM contracts_billing";

}  // namespace corvanta
