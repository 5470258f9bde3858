/*
 * Collects the ledger postings behind one contract's figure for a month, together with those of
 * the month before, and totals each month. Rows are narrowed in steps: account, customer,
 * contract, then month. The kept rows gain a _month and an _amount column, which the totals are
 * computed from. The sort by date comes last, after the names have been taken from the first row.
 */
#include "dialogs/ledger_postings.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "analytics/months.h"
#include "core/definitions.h"
#include "table/ops.h"

namespace corvanta {
namespace {

constexpr std::string_view kTitleCol = "account_title";

// The digit check comes first because from_chars would accept a leading minus sign. A number too
// large for int fails through ec.
bool parse_int(std::string_view digits, int& out) {
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return ec == std::errc() && end == digits.data() + digits.size();
}

// The part of the account before its first "-"; nothing for a null account.
std::optional<std::string> base_account(const Value& account) {
  if (account.is_null()) return std::nullopt;
  std::string text = text_form_string(account);
  // "4400-01" becomes "4400"; an account without a dash is kept whole.
  if (const auto dash = text.find('-'); dash != std::string::npos) text.resize(dash);
  return text;
}

// Null is ruled out before the comparison, so a missing id matches nothing, not even an empty
// text.
bool text_form_is(const Value& v, const std::string& text) {
  return !v.is_null() && text_form(v).as_text() == text;
}

std::vector<std::size_t> rows_where(const std::vector<std::size_t>& rows, const auto& keep) {
  std::vector<std::size_t> out;
  for (std::size_t r : rows) {
    if (keep(r)) out.push_back(r);
  }
  return out;
}

}  // namespace

// Expects the form YYYY-MM and returns an empty label for anything else. "2024-03" gives
// "2024-02", and "2024-01" gives "2023-12". "2024-1" fails the length check, which must stay first
// because the index and substr calls after it rely on seven characters. "0000-01" has no earlier
// year and also gives an empty label.
MonthLabel previous_month(const MonthLabel& month) {
  int year = 0;
  int number = 0;
  if (month.size() != 7 || month[4] != '-' ||
      !parse_int(std::string_view(month).substr(0, 4), year) ||
      !parse_int(std::string_view(month).substr(5, 2), number) || number < 1 || number > 12) {
    return {};
  }
  if (number == 1) {
    if (year == 0) return {};
    --year;
    number = 12;
  } else {
    --number;
  }
  // Seven characters and the terminating zero fill this exactly; the year has at most four digits.
  char text[8];
  std::snprintf(text, sizeof text, "%04d-%02d", year, number);
  return text;
}

CellPostings collect_cell_postings(const std::string& customer_id, const std::string& contract_id,
                                   const MonthLabel& clicked_month, const Table& df_ledger) {
  CellPostings out;
  out.prior_month = previous_month(clicked_month);
  out.ref_col = reference_column(df_ledger);
  out.has_description = df_ledger.has(kTitleCol);

  std::vector<std::size_t> rows;
  // An empty ledger may come without any columns, so none is looked up by name in that case.
  if (!df_ledger.empty()) {
    const Cells& accounts = df_ledger.column("account");
    const Cells& customers = df_ledger.column("customer_id");
    const Cells& contracts = df_ledger.column("contract_id");
    rows.resize(df_ledger.rows());
    // Starts with every row number; each filter then shortens the list. The numbers keep pointing
    // into df_ledger, so they stay valid for all three columns.
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
    rows = rows_where(rows, [&](std::size_t r) {
      const auto base = base_account(accounts[r]);
      return base && contains_code(LEDGER_TAB_MS_ACCOUNTS, *base);
    });
    rows = rows_where(rows, [&](std::size_t r) { return text_form_is(customers[r], customer_id); });
    rows = rows_where(rows, [&](std::size_t r) { return text_form_is(contracts[r], contract_id); });
  }
  Table kept = df_ledger.take_rows(rows);

  // Dates are read over the rows left by the id filters, as the month of a posting is.
  const Cells months = kept.empty() ? Cells{} : month_labels(kept.column("posting_date"));
  // Parsed from the same rows as months, so index r means the same posting in months, amounts and
  // kept.
  std::vector<double> amounts =
      kept.empty() ? std::vector<double>{} : parse_amounts(kept.column("amount"));
  std::vector<std::size_t> in_months;
  for (std::size_t r = 0; r < kept.rows(); ++r) {
    if (months[r].is_null()) continue;
    const std::string_view month = months[r].as_text();
    // Without the check for an empty prior month, a posting with an empty month label could match
    // it.
    if (month == clicked_month || (!out.prior_month.empty() && month == out.prior_month)) {
      in_months.push_back(r);
    }
  }
  Cells month_cells;
  Cells amount_cells;
  for (std::size_t r : in_months) {
    month_cells.push_back(months[r]);
    // The sign is flipped, so a posting of -100 counts as 100 in the rows and in the totals.
    amount_cells.push_back(Value::real(-amounts[r]));
  }
  kept = kept.take_rows(in_months);
  // Both columns follow the order of in_months, as the rows just taken do. They are set even when
  // no row is left, because their indexes are looked up below in any case.
  kept.set_column("_month", std::move(month_cells));
  kept.set_column("_amount", std::move(amount_cells));

  if (kept.empty()) {
    out.customer_name = customer_id;
    out.contract_name = contract_id;
  } else {
    // Row 0 is still the first in ledger order here; after the sort below it would be the earliest
    // posting.
    out.customer_name = text_form_string(kept.at(0, kept.index("customer_name")));
    out.contract_name = text_form_string(kept.at(0, kept.index("contract_name")));
  }

  const std::size_t month_col = kept.index("_month");
  const std::size_t amount_col = kept.index("_amount");
  for (std::size_t r = 0; r < kept.rows(); ++r) {
    const double amount = kept.at(r, amount_col).as_real();
    if (kept.at(r, month_col).as_text() == clicked_month) {
      // Only two months passed the filter, so whatever is not the clicked month belongs to the
      // prior one.
      out.clicked_total += amount;
    } else {
      out.prior_total += amount;
    }
  }

  if (!kept.empty()) {
    const std::size_t date_col[] = {kept.index("posting_date")};
    // The sort is stable, so postings of the same date keep their ledger order.
    kept = kept.take_rows(stable_sort_order(kept, date_col));
  }
  out.rows = std::move(kept);
  return out;
}

}  // namespace corvanta
