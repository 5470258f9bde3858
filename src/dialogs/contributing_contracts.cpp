/*
 * Picks the contracts that explain one category figure and returns their changes for the visible
 * months. The difference table is first summed per customer and contract, then each pair is
 * checked against the category map and against the size of its change in the clicked month. Names
 * are looked up separately from the unsummed rows, and the survivors are sorted at the end.
 */
#include "dialogs/contributing_contracts.h"

#include <QString>
#include <algorithm>
#include <map>
#include <utility>

#include "analytics/categories.h"
#include "core/amounts.h"

namespace corvanta {
namespace {

using IdPair = std::pair<std::string, std::string>;

// The flags turn true only once a non-empty name is found, so an empty cell does not end the
// search.
struct Names {
  std::string customer;
  std::string contract;
  bool has_customer = false;
  bool has_contract = false;
};

// The first non-empty customer and contract name of every (customer id, contract id), in table
// order.
std::map<IdPair, Names> first_names(const Table& diff) {
  std::map<IdPair, Names> out;
  for (std::size_t r = 0; r < diff.rows(); ++r) {
    // The subscript creates the entry on first sight, and later rows of the same pair fill in what
    // is still empty. If row 0 has a customer name but no contract name and row 5 has both, the
    // customer comes from row 0 and the contract from row 5.
    Names& names = out[{text_form_string(diff.at(r, 0)), text_form_string(diff.at(r, 2))}];
    if (!names.has_customer) {
      names.customer = text_form_string(diff.at(r, 1));
      names.has_customer = !names.customer.empty();
    }
    if (!names.has_contract) {
      names.contract = text_form_string(diff.at(r, 3));
      names.has_contract = !names.contract.empty();
    }
  }
  return out;
}

// Goes through QString so that letters outside ASCII are lowered too.
std::string lower(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

ContributingContracts contributing_contracts(CategoryCode category_code,
                                             const MonthLabel& clicked_month,
                                             const CategoryMap& category_map, const Table& p_l_diff,
                                             const std::vector<MonthLabel>& visible_months) {
  ContributingContracts out;
  for (const MonthLabel& month : visible_months) {
    if (p_l_diff.has(month)) out.month_cols.push_back(month);
  }
  // month_cols is already filled here, so the caller gets the months even when no contract can
  // match.
  if (p_l_diff.cols() < 4 || p_l_diff.empty()) return out;

  const Table totals = contract_totals_by_pair(p_l_diff, out.month_cols);
  const std::map<IdPair, Names> names = first_names(p_l_diff);
  const auto clicked = std::find(out.month_cols.begin(), out.month_cols.end(), clicked_month);

  for (std::size_t r = 0; r < totals.rows(); ++r) {
    std::string customer_id = text_form_string(totals.at(r, 0));
    std::string contract_id = text_form_string(totals.at(r, 1));
    const MonthCodes* codes = category_map.find({customer_id, contract_id});
    if (codes == nullptr) continue;
    const auto code = codes->find(clicked_month);
    // A pair with no code for the clicked month is skipped just like one with another code.
    if (code == codes->end() || code->second != category_code) continue;

    std::vector<double> changes;
    changes.reserve(out.month_cols.size());
    for (std::size_t m = 0; m < out.month_cols.size(); ++m) {
      // Columns 0 and 1 of totals hold the ids, so month m sits at 2 + m: the first month is read
      // from column 2.
      changes.push_back(totals.at(r, 2 + m).to_double());
    }
    // If the clicked month is not among the visible columns, the change counts as 0.0 and the
    // contract is dropped as negligible.
    const double change = clicked == out.month_cols.end()
                              ? 0.0
                              : changes[static_cast<std::size_t>(clicked - out.month_cols.begin())];
    if (is_negligible(change)) continue;

    ContributingContract entry;
    if (const auto found = names.find({customer_id, contract_id}); found != names.end()) {
      entry.customer_name = found->second.customer;
      entry.contract_name = found->second.contract;
    } else {
      entry.customer_name = customer_id;
      entry.contract_name = contract_id;
    }
    // The ids are moved only now because the category and name lookups above still needed them.
    entry.customer_id = std::move(customer_id);
    entry.contract_id = std::move(contract_id);
    entry.changes = std::move(changes);
    out.matching.push_back(std::move(entry));
  }

  std::vector<std::pair<std::string, std::string>> sort_keys;
  // Sorts row numbers instead of entries, so each name is lowered once and not at every
  // comparison. For customers "beta" and "Alpha" the order becomes 1, 0.
  std::vector<std::size_t> order(out.matching.size());
  for (std::size_t i = 0; i < out.matching.size(); ++i) {
    order[i] = i;
    sort_keys.emplace_back(lower(out.matching[i].customer_name),
                           lower(out.matching[i].contract_name));
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sort_keys[a] < sort_keys[b]; });
  std::vector<ContributingContract> sorted;
  sorted.reserve(order.size());
  // Each index occurs exactly once in order, so no entry is moved from twice.
  for (std::size_t i : order) sorted.push_back(std::move(out.matching[i]));
  out.matching = std::move(sorted);
  return out;
}

}  // namespace corvanta
