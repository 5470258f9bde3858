/*
 * Makes pivots of contract rows for a chosen set of items. The rows and a fixed set of rules go
 * into an index once, at construction, and each request then only supplies an item test. When the
 * index returns no table, the request takes the plain route, which filters, preprocesses and
 * pivots the rows anew. Both routes match items by exact text and must keep doing so to select the
 * same rows.
 */
#include "analytics/contract_index.h"

#include <unordered_set>

#include "analytics/pivots.h"
#include "core/definitions.h"

namespace corvanta {
namespace {

PivotRules contract_rules() {
  PivotRules rules;
  for (std::size_t k = 0; k < CONTRACT_INDEX_COLS.size(); ++k) {
    rules.key_names[k] = std::string(CONTRACT_INDEX_COLS[k]);
  }
  rules.code_column = "item";
  rules.terminated_rows_drop = true;
  rules.date_column = "scheduled_posting_date";
  rules.lenders_must_be_dated = true;  // undated lines are dropped before the keys are healed
  return rules;
}

using ItemSet = std::unordered_set<std::string_view>;

// The set holds views, so the strings behind items must outlive it.
ItemSet item_set(std::span<const std::string> items) { return {items.begin(), items.end()}; }

}  // namespace

ContractIndex::ContractIndex() : ContractIndex(Table{}) {}

ContractIndex::ContractIndex(const Table& contract_rows) : index_(contract_rows, contract_rules()) {}

Table ContractIndex::pivot_items(std::span<const std::string> items) const {
  const ItemSet selected = item_set(items);
  std::optional<Table> made = index_.pivot(
      [&selected](const Value& item) { return item.is_text() && selected.contains(item.as_text()); });
  return made ? std::move(*made) : plain_item_pivot(index_.rows(), items);
}

Table plain_item_pivot(const Table& contract_rows, std::span<const std::string> items) {
  const ItemSet selected = item_set(items);
  // The filter receives the whole item column and returns one mark per row; a cell that is not
  // text is left out.
  const ItemFilter item_filter = [&selected](const Cells& item_texts) {
    std::vector<char> keep(item_texts.size(), 0);
    for (std::size_t r = 0; r < item_texts.size(); ++r) {
      keep[r] = item_texts[r].is_text() && selected.contains(item_texts[r].as_text()) ? 1 : 0;
    }
    return keep;
  };
  return pivot_contract_lines(_preprocess_contracts_df(contract_rows, item_filter));
}

}  // namespace corvanta
