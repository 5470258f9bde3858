/*
 * Pivots ledger rows by month through a general pivot index, set up here with the key columns,
 * date column and sign that ledger rows need. A pivot asks the index first and falls back to
 * build_ledger_pivot over the same rows when the index returns nothing. Replacing the rows reuses
 * the index only while the reference column keeps its name.
 */
#include "analytics/ledger_index.h"

#include <functional>
#include <unordered_set>

#include "analytics/months.h"
#include "analytics/pivots.h"

namespace corvanta {
namespace {

PivotRules ledger_rules(const Table& ledger_rows) {
  PivotRules rules;
  rules.key_names = {"customer_id", "customer_name", "contract_id", "contract_name",
                     reference_column(ledger_rows)};
  rules.code_column = "account";
  rules.code_up_to_dash = true;
  rules.date_column = "posting_date";
  rules.amount_sign = -1.0;  // the ledger books revenue as credits
  rules.missing_customers_drop = true;
  return rules;
}

// The base accounts of `allowed_accounts` as the index sees codes.
std::function<bool(const Value&)> keep_accounts(std::span<const std::string> allowed_accounts) {
  // The set holds views into the caller's strings, so the predicate must not outlive
  // `allowed_accounts`. A base that is not text is refused, and an empty list keeps nothing.
  return [allowed = std::unordered_set<std::string_view>(
              allowed_accounts.begin(), allowed_accounts.end())](const Value& base) {
    return base.is_text() && allowed.contains(base.as_text());
  };
}

}  // namespace

LedgerIndex::LedgerIndex() : LedgerIndex(Table{}) {}

LedgerIndex::LedgerIndex(const Table& ledger_rows)
    : index_(ledger_rows, ledger_rules(ledger_rows)) {}

Table LedgerIndex::pivot(std::span<const std::string> allowed_accounts) const {
  std::optional<Table> made = index_.pivot(keep_accounts(allowed_accounts));
  return made ? std::move(*made) : build_ledger_pivot(index_.rows(), allowed_accounts);
}

bool LedgerIndex::pivot_unchanged(std::span<const std::string> allowed_accounts) const {
  return index_.pivot_unchanged(keep_accounts(allowed_accounts));
}

LedgerIndex LedgerIndex::with_rows(const Table& ledger_rows) const {
  // The rules name the reference column, which the rows decide.
  if (reference_column(ledger_rows) != reference_column(rows())) return LedgerIndex(ledger_rows);
  return LedgerIndex(index_.with_rows(ledger_rows));
}

}  // namespace corvanta
