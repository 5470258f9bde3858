#include "analytics/pivots.h"

#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "analytics/column_values.h"
#include "analytics/healing.h"
#include "analytics/month_pivot.h"
#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/definitions.h"
#include "table/ops.h"
#include "table/ranked_groups.h"

namespace corvanta {
namespace {

const std::vector<std::string>& contract_index_cols() {
  static const std::vector<std::string> cols(CONTRACT_INDEX_COLS.begin(),
                                             CONTRACT_INDEX_COLS.end());
  return cols;
}

const std::vector<std::string>& detail_key_cols() {
  static const std::vector<std::string> cols{"customer_id",      "customer_name", "contract_id",
                                             "contract_name",    "line_number",   "mrr_category",
                                             "item_description", "month"};
  return cols;
}

// The text of an account up to its first "-"; false for a null account.
bool base_account_in(const Value& account, const std::unordered_set<std::string_view>& allowed) {
  if (account.is_null()) return false;
  std::string formed;
  std::string_view text;
  if (account.is_text()) {
    text = account.as_text();
  } else {
    formed = text_form_string(account);
    text = formed;
  }
  return allowed.contains(text.substr(0, text.find('-')));
}

std::vector<char> allowed_account_rows(const Cells& accounts,
                                       std::span<const std::string> allowed_accounts) {
  const std::unordered_set<std::string_view> allowed(allowed_accounts.begin(),
                                                     allowed_accounts.end());
  std::vector<char> keep(accounts.size(), 0);
  // Accounts repeat; decide each distinct value once.
  std::unordered_map<Value, char, ValueKeyHash, std::equal_to<>> seen;
  for (std::size_t r = 0; r < accounts.size(); ++r) {
    auto [it, inserted] = seen.try_emplace(accounts[r], 0);
    if (inserted) it->second = base_account_in(accounts[r], allowed) ? 1 : 0;
    keep[r] = it->second;
  }
  return keep;
}

// A column of texts: nulls become "", other values their text form.
void to_text_column(Table& t, const std::string& name) {
  if (!t.has(name)) {
    t.add_column(name, Cells(t.rows(), Value::text("")));
    return;
  }
  const Value empty = Value::text("");
  TextForms text_of;
  for (Value& v : t.mutable_column(name)) v = v.is_null() ? empty : text_of(v);
}

std::vector<std::string> default_ms_accounts() {
  return {LEDGER_TAB_MS_ACCOUNTS.begin(), LEDGER_TAB_MS_ACCOUNTS.end()};
}

}  // namespace

Table build_ledger_pivot(const Table& df) {
  static const std::vector<std::string> ms_accounts = default_ms_accounts();
  return build_ledger_pivot(df, ms_accounts);
}

Table build_ledger_pivot(const Table& df, std::span<const std::string> allowed_accounts) {
  const std::string ref_col = reference_column(df);
  const std::vector<std::string> keys{"customer_id", "customer_name", "contract_id",
                                      "contract_name", ref_col};
  // Only the columns the pivot reads are copied.
  std::vector<std::string> read{"posting_date", "amount"};
  for (const std::string& key : keys) {
    if (df.has(key)) read.push_back(key);
  }
  Table rows = df.select_columns(read).filter_rows(
      allowed_account_rows(df.column("account"), allowed_accounts));
  heal_and_fill(rows, keys);

  // Postings of no customer are left out, as if undated.
  const Value missing_info = Value::text(SENTINEL_MISSING_INFO);
  const Cells& customers = rows.column("customer_id");
  Cells dates = rows.column("posting_date");
  for (std::size_t r = 0; r < dates.size(); ++r) {
    if (customers[r] == missing_info) dates[r] = Value::null();
  }
  const Cells months = month_labels(dates);
  std::vector<double> amounts = parse_amounts(rows.column("amount"));
  for (double& a : amounts) a = -a;  // the ledger books revenue as credits
  return month_pivot(rows, column_indexes(rows, keys), months, amounts);
}

Table calculate_mom_diff(const Table& df) {
  Table out;
  std::vector<std::size_t> month_cols;
  for (std::size_t c = 0; c < df.cols(); ++c) {
    if (is_month_column(df.name(c))) {
      month_cols.push_back(c);
    } else {
      out.add_column(df.name(c), df.column(c));
    }
  }
  for (std::size_t m = 0; m < month_cols.size(); ++m) {
    const std::string& name = df.name(month_cols[m]);
    const Cells& current = df.column(month_cols[m]);
    if (m == 0) {
      (void)numeric_values(current, name);  // the first month is kept, but must be amounts too
      out.add_column(name, current);
      continue;
    }
    const Cells& previous = df.column(month_cols[m - 1]);
    Cells change;
    change.reserve(current.size());
    for (std::size_t r = 0; r < current.size(); ++r) {
      if (!current[r].is_number() || !previous[r].is_number()) {
        throw TableError("non-numeric value in column '" + name + "'");
      }
      change.push_back(Value::real(current[r].to_double() - previous[r].to_double()));
    }
    out.add_column(name, std::move(change));
  }
  return out;
}

Table _preprocess_contracts_df(const Table& df, const ItemFilter& item_filter) {
  std::vector<char> keep(df.rows(), 1);
  if (auto item_col = df.find("item")) {
    if (item_filter) {
      Cells item_texts;
      item_texts.reserve(df.rows());
      TextForms text_of;
      for (const Value& v : df.column(*item_col)) item_texts.push_back(text_of(v));
      keep = item_filter(item_texts);
      if (keep.size() != df.rows()) throw TableError("item filter answered for the wrong rows");
    } else {
      keep = test_texts(df.column(*item_col), [](const Value& item) {
        return !(item.is_text() && contains_code(EXCLUDED_CONTRACT_ITEMS, item.as_text()));
      });
    }
  }
  if (auto status_col = df.find("status")) {
    const std::vector<char> terminated = test_texts(df.column(*status_col), is_terminated);
    for (std::size_t r = 0; r < keep.size(); ++r) keep[r] = keep[r] && !terminated[r];
  }
  Table lines = df.filter_rows(keep);

  Cells months = month_labels(lines.column("scheduled_posting_date"));
  lines.set_column("amount", real_cells(parse_amounts(lines.column("amount"))));
  std::vector<char> dated(months.size());
  for (std::size_t r = 0; r < months.size(); ++r) dated[r] = months[r].is_null() ? 0 : 1;
  lines.set_column("month", std::move(months));
  lines = lines.filter_rows(dated);

  heal_and_fill(lines, contract_index_cols());
  to_text_column(lines, "mrr_category");
  to_text_column(lines, "item_description");
  return lines;
}

Table pivot_contract_lines(const Table& prepared) {
  return month_pivot(prepared, column_indexes(prepared, contract_index_cols()),
                     prepared.column("month"), numeric_values(prepared.column("amount"), "amount"));
}

ContractOutputs build_contract_outputs(const Table& df) {
  const Table prepared = _preprocess_contracts_df(df);
  ContractOutputs out;
  out.p_c = pivot_contract_lines(prepared);

  const std::vector<std::size_t> keys = column_indexes(prepared, detail_key_cols());
  const Groups groups = group_rows_ranked(prepared, keys);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Cells cells;
    cells.reserve(groups.count());
    for (std::size_t first : groups.first_row) cells.push_back(prepared.at(first, keys[k]));
    out.detail.add_column(detail_key_cols()[k], std::move(cells));
  }
  out.detail.add_column(
      "amount",
      real_cells(group_sums(groups, numeric_values(prepared.column("amount"), "amount"))));
  return out;
}

}  // namespace corvanta
