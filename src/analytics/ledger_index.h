#pragma once
// The ledger rows made ready for month pivots over any set of base accounts.
//
// build_ledger_pivot does the same work for every account set it is given: it heals the keys,
// reads months and amounts and sorts the rows by their keys. Almost none of that depends on the
// set, so the index does it once, and a pivot is one pass over the sorted rows. What does depend
// on the set is the name a posting borrows from the first posting of its id that has one (only
// the set's postings lend), and the date layout, which the set's first dated posting picks:
// postings that borrow a name are placed per pivot, and a set whose first date reads in another
// layout than the index assumed is pivoted the plain way.

#include <memory>
#include <optional>
#include <span>
#include <string>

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

  // The index of `ledger_rows`, made from this one. Cheap when they are these rows with only the
  // contracts of a few postings changed, as a stored assignment changes them (the other columns
  // shared with rows()); any other table is indexed anew.
  [[nodiscard]] LedgerIndex with_rows(const Table& ledger_rows) const;

  [[nodiscard]] const Table& rows() const;

  // The (customer id, contract id) pairs, as texts, whose postings may pivot otherwise than in
  // the index this one was made from with with_rows; none when the rows were indexed anew, when
  // anything may have changed.
  [[nodiscard]] const std::optional<ContractKeySet>& changed_pairs() const;

  // What the index holds; defined where it is built.
  struct Parts;

 private:
  explicit LedgerIndex(std::shared_ptr<const Parts> parts);
  std::shared_ptr<const Parts> parts_;
};

}  // namespace corvanta
