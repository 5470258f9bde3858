#include "analytics/pivots.h"

#include <charconv>
#include <functional>
#include <unordered_set>

#include "analytics/column_values.h"
#include "analytics/healing.h"
#include "analytics/month_pivot.h"
#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/task_pool.h"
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

// Rows whose account, as text up to its first "-", is one of the allowed base accounts.
std::vector<char> allowed_account_rows(const Cells& accounts,
                                       std::span<const std::string> allowed_accounts) {
  const std::unordered_set<std::string_view> allowed(allowed_accounts.begin(),
                                                     allowed_accounts.end());
  return test_texts(accounts, [&](const Value& account) {
    if (account.is_null()) return false;
    const std::string_view text = account.as_text();
    return allowed.contains(text.substr(0, text.find('-')));
  });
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

// An amount cell known to hold a number, read without a call.
double number_of(const Value& v) {
  return v.is_real() ? v.as_real() : static_cast<double>(v.as_integer());
}

}  // namespace

const std::vector<std::string>& ms_accounts() {
  static const std::vector<std::string> accounts(LEDGER_TAB_MS_ACCOUNTS.begin(),
                                                 LEDGER_TAB_MS_ACCOUNTS.end());
  return accounts;
}

Table build_ledger_pivot(const Table& df) { return build_ledger_pivot(df, ms_accounts()); }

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
  // Each month's changes depend only on it and the month before: large pivots compute them side
  // by side. A failure is the one of the earliest month, as one pass in order would find it.
  // Taken from the calling thread's heap, as pivot columns are; the workers fill them.
  std::vector<Cells> changes(month_cols.size());
  for (std::size_t m = 1; m < month_cols.size(); ++m) changes[m].reserve(df.rows());
  std::vector<std::function<void()>> tasks;
  for (std::size_t m = 0; m < month_cols.size(); ++m) {
    tasks.emplace_back([&df, &month_cols, &changes, m] {
      const std::string& name = df.name(month_cols[m]);
      const Cells& current = df.column(month_cols[m]);
      if (m == 0) {
        (void)numeric_values(current, name);  // the first month is kept, but must be amounts too
        return;
      }
      const Cells& previous = df.column(month_cols[m - 1]);
      Cells& change = changes[m];
      change.reserve(current.size());
      for (std::size_t r = 0; r < current.size(); ++r) {
        if (!current[r].is_number() || !previous[r].is_number()) {
          throw TableError("non-numeric value in column '" + name + "'");
        }
        change.push_back(Value::real(number_of(current[r]) - number_of(previous[r])));
      }
    });
  }
  run_side_by_side_if_large(df.rows(), tasks);
  for (std::size_t m = 0; m < month_cols.size(); ++m) {
    const std::string& name = df.name(month_cols[m]);
    out.add_column(name, m == 0 ? df.column(month_cols[m]) : std::move(changes[m]));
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
  // Months of the kept lines (the first kept date picks the layout); the table is copied once,
  // with the dated lines only.
  const Cells& dates = df.column("scheduled_posting_date");
  (void)df.index("amount");
  std::vector<std::size_t> kept;
  for (std::size_t r = 0; r < keep.size(); ++r) {
    if (keep[r]) kept.push_back(r);
  }
  Cells kept_dates;
  kept_dates.reserve(kept.size());
  for (std::size_t r : kept) kept_dates.push_back(dates[r]);
  const Cells kept_months = month_labels(kept_dates);
  std::vector<std::size_t> dated;
  Cells months;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept_months[i].is_null()) continue;
    dated.push_back(kept[i]);
    months.push_back(kept_months[i]);
  }
  Table lines = df.take_rows(dated);
  lines.set_column("amount", real_cells(parse_amounts(lines.column("amount"))));
  lines.set_column("month", std::move(months));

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
  const std::vector<std::size_t> line_keys = column_indexes(prepared, contract_index_cols());
  const Groups lines = group_rows_ranked(prepared, line_keys);
  const std::vector<double> amounts = numeric_values(prepared.column("amount"), "amount");
  ContractOutputs out;
  out.p_c = month_pivot(prepared, lines, line_keys, prepared.column("month"), amounts);

  // The detail keys begin with the pivot's five, so its groups refine the pivot's rows (whose
  // numbers already ascend with those keys) by category, description and month.
  Table refined;
  Cells line_of_row;
  line_of_row.reserve(prepared.rows());
  for (std::uint32_t g : lines.group_of_row) line_of_row.push_back(Value::integer(g));
  refined.add_column("line", std::move(line_of_row));
  for (const char* name : {"mrr_category", "item_description", "month"}) {
    refined.add_column(name, prepared.column(name));
  }
  const std::size_t refined_keys[] = {0, 1, 2, 3};
  const Groups groups = group_rows_ranked(refined, refined_keys);
  const std::vector<std::size_t> keys = column_indexes(prepared, detail_key_cols());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Cells cells;
    cells.reserve(groups.count());
    for (std::size_t first : groups.first_row) cells.push_back(prepared.at(first, keys[k]));
    out.detail.add_column(detail_key_cols()[k], std::move(cells));
  }
  out.detail.add_column("amount", real_cells(group_sums(groups, amounts)));
  return out;
}

}  // namespace corvanta
