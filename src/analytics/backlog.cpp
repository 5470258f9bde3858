/*
 * Picks billing rows by item and status, gives each a month and a numeric amount, and sums them
 * per customer, contract and month. The row filters come first, so that dropped rows take no part
 * when the key columns are healed. One pass over the remaining rows then splits the amounts into
 * scheduled and billed and notes the pairs with an unbilled row. The grouping runs last because it
 * needs the healed keys and both amount lists.
 */
#include "analytics/backlog.h"

#include <string>
#include <vector>

#include "analytics/column_values.h"
#include "analytics/healing.h"
#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "table/ops.h"

namespace corvanta {
namespace {

// Rows of the listed items (exact text of the item) that are not terminated.
std::vector<char> kept_rows(const Table& df, CodeList items) {
  // All rows start as kept, so a table without an item or status column is simply not filtered by
  // it.
  std::vector<char> keep(df.rows(), 1);
  if (auto item_col = df.find("item")) {
    keep = test_texts(df.column(*item_col), [&](const Value& item) {
      return item.is_text() && contains_code(items, item.as_text());
    });
  }
  if (auto status_col = df.find("status")) {
    const std::vector<char> terminated = test_texts(df.column(*status_col), is_terminated);
    for (std::size_t r = 0; r < keep.size(); ++r) keep[r] = keep[r] && !terminated[r];
  }
  return keep;
}

// A flag matching neither spelling counts as unbilled: its row adds nothing to the billed sum and
// puts its pair into has_remaining_keys.
bool is_billed(const Value& flag) {
  return trimmed_lower_equals(flag, "true") || trimmed_lower_equals(flag, "1");
}

// Both lists run parallel to the rows: entry r belongs to row r. Two rows of one key with amounts
// 100 and 50, the first one billed, give one row with amount 150 and billed 100.
Table group_backlog(const Table& rows, const std::vector<double>& amounts,
                    const std::vector<double>& billed_amounts) {
  static const std::vector<std::string> keys{"customer_id", "customer_name", "contract_id",
                                             "contract_name", "month"};
  const std::vector<std::size_t> key_cols = column_indexes(rows, keys);
  const Groups groups = group_rows(rows, key_cols, GroupOrder::FirstAppearance);
  Table out;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Cells cells;
    cells.reserve(groups.count());
    for (std::size_t first : groups.first_row) cells.push_back(rows.at(first, key_cols[k]));
    out.add_column(keys[k], std::move(cells));
  }
  out.add_column("amount", real_cells(group_sums(groups, amounts)));
  out.add_column("billed", real_cells(group_sums(groups, billed_amounts)));
  return out;
}

}  // namespace

BacklogData build_backlog_data(const Table* df, CodeList items) {
  if (df == nullptr || df->empty()) return {};
  Table rows = df->filter_rows(kept_rows(*df, items));
  if (rows.empty()) return {rows, {}};

  // This position is used again after filtering and healing, so the steps in between must not move
  // existing columns.
  const std::size_t billed_col = rows.index("billed");
  const Cells months = month_labels(rows.column("scheduled_billing_date"));
  std::vector<char> dated(months.size());
  for (std::size_t r = 0; r < months.size(); ++r) dated[r] = months[r].is_null() ? 0 : 1;
  rows.set_column("month", months);
  rows.set_column("amount", real_cells(parse_amounts(rows.column("amount"))));
  rows = rows.filter_rows(dated);

  static const std::vector<std::string> key_cols{"customer_id", "customer_name", "contract_id",
                                                 "contract_name"};
  heal_and_fill(rows, key_cols);

  const std::vector<char> billed = test_texts(rows.column(billed_col), is_billed);
  // These references point into the table, so they are taken after its last change.
  const Cells& amount = rows.column("amount");
  const Cells& customers = rows.column("customer_id");
  const Cells& contracts = rows.column("contract_id");
  std::vector<double> amounts(rows.rows());
  std::vector<double> billed_amounts(rows.rows(), 0.0);
  BacklogData out;
  for (std::size_t r = 0; r < rows.rows(); ++r) {
    amounts[r] = amount[r].to_double();
    if (billed[r]) {
      billed_amounts[r] = amounts[r];
    } else {
      // One unbilled row in any month is enough, even when its amount is 0.
      out.has_remaining_keys.insert(
          {text_form_string(customers[r]), text_form_string(contracts[r])});
    }
  }
  out.table = group_backlog(rows, amounts, billed_amounts);
  return out;
}

}  // namespace corvanta
