#pragma once
// The backlog tables as grouped sheets with a running remaining balance.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/grouped_sheet.h"
#include "export/workbook.h"
#include "table/table.h"

namespace corvanta {

// The backlog table (customer_id, customer_name, contract_id, contract_name, month, amount,
// billed) sorted stably by customer name, contract name and month, as customer_id,
// customer_name, contract_id, contract_name, month, scheduled_amount, billed_amount and
// remaining_balance: the contract's total scheduled amount minus what it billed up to and
// including the row. The table given stays as it is.
[[nodiscard]] Table prepare_backlog_table(const Table& backlog);

// A group's scheduled and billed sums and the difference of the two, the amount still to bill.
[[nodiscard]] std::map<std::string, Value> _backlog_summary(const Table& group,
                                                            const std::vector<std::string>& vcols);

// The prepared table laid out as a grouped sheet with _backlog_summary (see grouped_sheet.h);
// nothing when `backlog` is null or has no rows. Reads the table only, so any thread may do it.
[[nodiscard]] std::optional<GroupedSheetLayout> lay_out_backlog_sheet(const std::string& sheet_name,
                                                                      const Table* backlog);

}  // namespace corvanta
