#pragma once
// The ledger rows made ready for month pivots over any set of base accounts: a pivot index with
// the ledger's rules, and the plain build_ledger_pivot where the index cannot stand in.

#include <optional>
#include <span>
#include <string>

#include "analytics/pivot_index.h"
#include "core/types.h"
#include "table/table.h"

namespace corvanta {

class LedgerIndex {
 public:
  // An index of no rows.
  LedgerIndex();
  explicit LedgerIndex(const Table& ledger_rows);

  // Equal, cell for cell, to build_ledger_pivot(rows(), allowed_accounts), failures included.
  [[nodiscard]] Table pivot(std::span<const std::string> allowed_accounts) const;

  // The index of `ledger_rows`, made from this one; cheap after a stored assignment changed the
  // contracts of a few postings (see PivotIndex::with_rows).
  [[nodiscard]] LedgerIndex with_rows(const Table& ledger_rows) const;

  [[nodiscard]] const Table& rows() const { return index_.rows(); }
  // The pairs whose postings may pivot otherwise than before with_rows (see PivotIndex).
  [[nodiscard]] const std::optional<ContractKeySet>& changed_pairs() const {
    return index_.changed_pairs();
  }
  // Whether pivot(allowed_accounts) is the one the index this one was made from with with_rows
  // gives (see PivotIndex::pivot_unchanged).
  [[nodiscard]] bool pivot_unchanged(std::span<const std::string> allowed_accounts) const;

 private:
  explicit LedgerIndex(PivotIndex index) : index_(std::move(index)) {}
  PivotIndex index_;
};

}  // namespace corvanta
