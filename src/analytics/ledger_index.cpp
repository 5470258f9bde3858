#include "analytics/ledger_index.h"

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

}  // namespace

LedgerIndex::LedgerIndex() : LedgerIndex(Table{}) {}

LedgerIndex::LedgerIndex(const Table& ledger_rows)
    : index_(ledger_rows, ledger_rules(ledger_rows)) {}

Table LedgerIndex::pivot(std::span<const std::string> allowed_accounts) const {
  const std::unordered_set<std::string_view> allowed(allowed_accounts.begin(),
                                                     allowed_accounts.end());
  std::optional<Table> made = index_.pivot(
      [&allowed](const Value& base) { return base.is_text() && allowed.contains(base.as_text()); });
  return made ? std::move(*made) : build_ledger_pivot(index_.rows(), allowed_accounts);
}

LedgerIndex LedgerIndex::with_rows(const Table& ledger_rows) const {
  // The rules name the reference column, which the rows decide.
  if (reference_column(ledger_rows) != reference_column(rows())) return LedgerIndex(ledger_rows);
  return LedgerIndex(index_.with_rows(ledger_rows));
}

}  // namespace corvanta
