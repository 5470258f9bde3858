// An index patched for rows whose contracts changed, as a stored assignment changes them.

#include "analytics/pivot_index_parts.h"

#include <algorithm>

#include "analytics/healing.h"
#include "table/ranked_groups.h"

namespace corvanta {
namespace pivot_index_detail {
namespace {

// The rows whose contract cells differ between the two tables, or none when the tables
// differ otherwise (other columns not shared, other names or row counts).
std::optional<std::vector<std::uint32_t>> changed_contracts(const Table& before,
                                                            const Table& after) {
  if (before.names() != after.names() || before.rows() != after.rows()) return std::nullopt;
  std::vector<std::size_t> contract_cols;
  for (std::size_t c = 0; c < before.cols(); ++c) {
    const std::string& name = before.name(c);
    if (name == "contract_id" || name == "contract_name") {
      contract_cols.push_back(c);
    } else if (&before.column(c) != &after.column(c)) {
      return std::nullopt;
    }
  }
  std::vector<std::uint32_t> changed;
  for (std::uint32_t r = 0; r < before.rows(); ++r) {
    for (std::size_t c : contract_cols) {
      if (!(before.at(r, c) == after.at(r, c))) {
        changed.push_back(r);
        break;
      }
    }
  }
  return changed;
}

// The pairs of every row whose contract is one that the changed rows left or joined,
// before and after: a row may borrow its contract name from any other of its contract.
ContractKeySet touched_pairs(const Parts& before, const Parts& after,
                             const std::vector<std::uint32_t>& changed) {
  ContractKeySet pairs;
  const auto add = [&pairs](const Parts& parts, std::uint32_t row) {
    pairs.insert({text_form_string(parts.key(0, row)), text_form_string(parts.key(kContractId, row))});
  };
  std::unordered_set<const std::string*> contracts;
  for (std::uint32_t row : changed) {
    for (const Parts* parts : {&before, &after}) {
      if (parts->key(kContractId, row).is_text()) {
        contracts.insert(parts->key(kContractId, row).text_handle());
      }
    }
    add(before, row);
  }
  for (std::uint32_t row = 0; row < after.rows.rows(); ++row) {
    const Value& contract = after.key(kContractId, row);
    if (contract.is_text() && contracts.contains(contract.text_handle())) add(after, row);
  }
  return pairs;
}

}  // namespace
}  // namespace pivot_index_detail

using namespace pivot_index_detail;

PivotIndex PivotIndex::with_rows(const Table& rows) const {
  const Parts& old = *parts_;
  const std::optional<std::vector<std::uint32_t>> changed =
      old.plain_only ? std::nullopt : changed_contracts(old.rows, rows);
  if (!changed || changed->size() * kPatchAtMostOneIn > rows.rows() ||
      !rows.has("contract_id") || !rows.has("contract_name")) {
    return PivotIndex(rows, old.rules);
  }
  auto parts = std::make_shared<Parts>(old);
  parts->rows = rows;
  parts->changed_codes.emplace(old.codes.size(), 0);
  for (std::uint32_t row : *changed) {
    const std::uint16_t code = (*old.code_of_row)[row];
    if (code != kNoCode) (*parts->changed_codes)[code] = 1;
  }
  if (changed->empty()) {
    parts->changed_pairs.emplace();
    return PivotIndex(std::shared_ptr<const Parts>(std::move(parts)));
  }

  // The changed rows' contract cells, healed as the whole column would be.
  Table contracts;
  contracts.add_column("contract_id", rows.column("contract_id"));
  contracts.add_column("contract_name", rows.column("contract_name"));
  contracts = contracts.take_rows(std::vector<std::size_t>(changed->begin(), changed->end()));
  heal_key_ids(contracts);
  const Cells step_one_ids = contracts.column("contract_id");
  const Cells raw_names = contracts.column("contract_name");
  fill_key_gaps(contracts, std::array<std::string, 2>{"contract_id", "contract_name"});
  Cells ids = *old.keys[kContractId];
  Cells names = *old.keys[kContractName];
  std::unordered_set<const std::string*> touched_ids;
  constexpr auto kContractFlags = static_cast<std::uint8_t>(kBorrowsContract | kNullContractId);
  for (std::size_t i = 0; i < changed->size(); ++i) {
    const std::uint32_t row = (*changed)[i];
    if (old.key(kContractId, row).is_text()) {
      touched_ids.insert(old.key(kContractId, row).text_handle());
    }
    ids[row] = contracts.at(i, 0);
    names[row] = contracts.at(i, 1);
    if (ids[row].is_text()) touched_ids.insert(ids[row].text_handle());
    parts->flags[row] &= static_cast<std::uint8_t>(~kContractFlags);
    if (step_one_ids[i].is_null()) {
      parts->flags[row] |= kNullContractId;
    } else if (raw_names[i].is_null()) {
      parts->flags[row] |= kBorrowsContract;
    }
  }
  // The old cells passed the test; what the new ones bring must pass beside them.
  for (std::size_t i = 0; i < 2; ++i) {
    Cells probe = contracts.column(i);
    const Value& kind = old.key_kind[i == 0 ? kContractId : kContractName];
    if (!kind.is_null()) probe.push_back(kind);
    if (!compare_equal_means_same_key(probe)) return PivotIndex(rows, old.rules);
  }
  parts->keys[kContractId] = std::make_shared<const Cells>(std::move(ids));
  parts->keys[kContractName] = std::make_shared<const Cells>(std::move(names));
  parts->changed_pairs = touched_pairs(old, *parts, *changed);

  parts->borrowers.clear();
  for (std::uint32_t r = 0; r < rows.rows(); ++r) {
    if (parts->flags[r] & kBorrows) parts->borrowers.push_back(r);
  }
  // Lenders of the contracts the change touched, read again; those of others stay.
  std::unordered_set<const std::string*> wanted;
  for (const std::string* id : borrowed_ids(*parts, 1)) {
    if (touched_ids.contains(id) || !parts->contract_lenders.contains(id)) wanted.insert(id);
  }
  Lenders fresh = lenders_of(*parts, 1, wanted);
  for (const std::string* id : wanted) parts->contract_lenders.erase(id);
  for (auto& [id, lending] : fresh) parts->contract_lenders[id] = std::move(lending);

  // The unchanged rows keep their order; the changed ones go where their new keys sort.
  std::vector<char> is_changed(rows.rows(), 0);
  for (std::uint32_t row : *changed) is_changed[row] = 1;
  std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> kept_from;  // each kept row's place in the old order
  kept.reserve(old.order.size());
  kept_from.reserve(old.order.size());
  for (std::uint32_t i = 0; i < old.order.size(); ++i) {
    if (is_changed[old.order[i]]) continue;
    kept.push_back(old.order[i]);
    kept_from.push_back(i);
  }
  const KeysOf keys(*parts);
  std::vector<std::uint32_t> moved;
  for (std::uint32_t row : *changed) {
    if (sorts_plainly(*parts, row)) moved.push_back(row);
  }
  std::sort(moved.begin(), moved.end(), [&](std::uint32_t a, std::uint32_t b) {
    return keys.compare(a, a, b, b) < 0;
  });
  parts->order.clear();
  parts->order.reserve(kept.size() + moved.size());
  std::vector<std::uint32_t> origin;  // place in the old order, or none for a moved row
  origin.reserve(kept.size() + moved.size());
  std::size_t from = 0;
  for (std::uint32_t row : moved) {
    const auto at = static_cast<std::size_t>(
        std::partition_point(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end(),
                             [&](std::uint32_t other) {
                               return keys.compare(other, other, row, row) < 0;
                             }) -
        kept.begin());
    for (; from < at; ++from) {
      parts->order.push_back(kept[from]);
      origin.push_back(kept_from[from]);
    }
    parts->order.push_back(row);
    origin.push_back(kNoRow);
  }
  for (; from < kept.size(); ++from) {
    parts->order.push_back(kept[from]);
    origin.push_back(kept_from[from]);
  }
  // Neighbours that were neighbours before keep their mark; only the seams are compared again.
  parts->same_as_prev.assign(parts->order.size(), 0);
  for (std::size_t i = 1; i < parts->order.size(); ++i) {
    parts->same_as_prev[i] = origin[i] != kNoRow && origin[i - 1] != kNoRow &&
                                     origin[i] == origin[i - 1] + 1
                                 ? old.same_as_prev[origin[i]]
                                 : (keys.same(parts->order[i - 1], parts->order[i]) ? 1 : 0);
  }
  return PivotIndex(std::shared_ptr<const Parts>(std::move(parts)));
}

}  // namespace corvanta
