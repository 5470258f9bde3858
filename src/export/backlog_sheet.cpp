/*
 * Turns a backlog table into a grouped sheet layout in which every row carries what its contract
 * still has to bill. Rows are first sorted and given a running balance, then the grouped layout
 * calls the summary function for its groups. The summary reads the renamed amount columns, so it
 * works only on tables that came through the preparation.
 */
#include "export/backlog_sheet.h"

#include <string_view>
#include <unordered_map>

#include "export/column_sums.h"
#include "table/ops.h"

namespace corvanta {
namespace {

constexpr std::string_view kScheduled = "scheduled_amount";
constexpr std::string_view kBilled = "billed_amount";
constexpr std::string_view kRemaining = "remaining_balance";

// Empty cells become 0 and a text throws an ExportError, so the balances below need no checks of
// their own.
std::vector<double> amounts(const Cells& cells, std::string_view column_name) {
  std::vector<double> out(cells.size());
  for (std::size_t r = 0; r < cells.size(); ++r) out[r] = amount_value(cells[r], column_name);
  return out;
}

double column_sum(const Table& table, std::string_view column_name) {
  CompensatedSum sum;
  for (const Value& value : table.column(column_name)) sum.add(amount_value(value, column_name));
  return sum.value();
}

}  // namespace

Table prepare_backlog_table(const Table& backlog) {
  const std::size_t sort_keys[] = {backlog.index("customer_name"), backlog.index("contract_name"),
                                   backlog.index("month")};
  // The balance runs in this order, so months must ascend within a contract; rows that tie keep
  // their input order.
  const std::vector<std::size_t> order = stable_sort_order(backlog, sort_keys);
  const Table sorted = backlog.take_rows(order);

  // Balances belong to id pairs, not names, so two customers who share a name keep separate
  // balances.
  const std::size_t pair_keys[] = {sorted.index("customer_id"), sorted.index("contract_id")};
  const Groups pairs = group_rows(sorted, pair_keys, GroupOrder::FirstAppearance);
  const std::vector<double> scheduled = amounts(sorted.column("amount"), "amount");
  const std::vector<double> billed = amounts(sorted.column("billed"), "billed");
  const std::vector<double> totals = group_sums(pairs, scheduled);

  std::vector<CompensatedSum> billed_so_far(pairs.count());
  Cells remaining;
  remaining.reserve(sorted.rows());
  for (std::size_t r = 0; r < sorted.rows(); ++r) {
    const std::uint32_t pair = pairs.group_of_row[r];
    // The row's own billing is added before subtracting. With 300 scheduled in total and 100, 80
    // and 0 billed, the rows show 200, 120 and 120.
    billed_so_far[pair].add(billed[r]);
    remaining.push_back(Value::real(totals[pair] - billed_so_far[pair].value()));
  }

  Table out;
  for (const char* name :
       {"customer_id", "customer_name", "contract_id", "contract_name", "month"}) {
    out.add_column(name, sorted.column(name));
  }
  out.add_column(std::string(kScheduled), sorted.column("amount"));
  out.add_column(std::string(kBilled), sorted.column("billed"));
  out.add_column(std::string(kRemaining), std::move(remaining));
  return out;
}

std::map<std::string, Value> _backlog_summary(const Table& group,
                                              const std::vector<std::string>& /*vcols*/) {
  // The remaining amount is derived from the two sums, because adding up running balances would
  // count them repeatedly: 200, 120 and 120 make 440, while 300 - 180 gives the true 120.
  const double scheduled = column_sum(group, kScheduled);
  const double billed = column_sum(group, kBilled);
  return {{std::string(kScheduled), Value::real(scheduled)},
          {std::string(kBilled), Value::real(billed)},
          {std::string(kRemaining), Value::real(scheduled - billed)}};
}

std::optional<GroupedSheetLayout> lay_out_backlog_sheet(const std::string& sheet_name,
                                                        const Table* backlog) {
  if (backlog == nullptr || backlog->empty()) return std::nullopt;
  const TableRows prepared(prepare_backlog_table(*backlog));
  return lay_out_grouped_sheet(sheet_name, &prepared, _backlog_summary);
}

}  // namespace corvanta
