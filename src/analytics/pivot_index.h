#pragma once
// Rows made ready for month pivots over any set of codes: the ledger's base accounts, the
// contract lines' items.
//
// A month pivot of the rows of some codes heals their keys, reads months and amounts and sorts
// the rows by their keys. Almost none of that depends on the set of codes, so the index does it
// once, and a pivot is then one pass over the sorted rows. What does depend on the set is the
// name a row borrows from the first row of its id that has one (only the set's rows lend), and
// the date layout, which the set's first dated row picks: borrowing rows are placed per pivot,
// and a set whose first date reads in another layout than the index assumed is left to the plain
// way of pivoting, as are tables the index cannot stand in for.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// How a kind of rows is pivoted.
struct PivotRules {
  std::array<std::string, 5> key_names;  // customer id, customer name, contract id and name, detail
  std::string code_column;               // the column the set of codes picks rows by
  bool code_up_to_dash = false;          // the code is the text before the first "-"
  bool null_code_is_a_code = false;      // a null code can be picked (else its rows never are)
  bool terminated_rows_drop = false;     // rows whose status is terminated never count
  std::string date_column;
  double amount_sign = 1.0;
  bool lenders_must_be_dated = false;    // rows without a month are gone before healing
  bool missing_customers_drop = false;   // rows of customer "Missing Info" are healed, then left out
};

class PivotIndex {
 public:
  PivotIndex();
  PivotIndex(const Table& rows, PivotRules rules);

  // The pivot of the rows whose code `keep` accepts (it sees the code's text, or null), equal
  // cell for cell to the plain pivot; none where the index cannot make it, and the caller pivots
  // the plain way.
  [[nodiscard]] std::optional<Table> pivot(const std::function<bool(const Value& code)>& keep) const;

  // The index of `rows`, made from this one. Cheap when they are these rows with only the
  // contract id and name of a few rows changed, as a stored assignment changes them (the other
  // columns shared with rows()); any other table is indexed anew.
  [[nodiscard]] PivotIndex with_rows(const Table& rows) const;

  [[nodiscard]] const Table& rows() const;

  // The (customer id, contract id) pairs, as texts, whose rows may pivot otherwise than in the
  // index this one was made from with with_rows; none when the rows were indexed anew, when
  // anything may have changed.
  [[nodiscard]] const std::optional<ContractKeySet>& changed_pairs() const;

  // Whether the pivot of the codes `keep` accepts is, cell for cell, the one the index this one
  // was made from with with_rows gives: a pivot reads only the rows of its codes, so it is when
  // no row whose contract changed has such a code. False when the rows were indexed anew.
  [[nodiscard]] bool pivot_unchanged(const std::function<bool(const Value& code)>& keep) const;

  // What the index holds; defined where it is built.
  struct Parts;

 private:
  explicit PivotIndex(std::shared_ptr<const Parts> parts);
  std::shared_ptr<const Parts> parts_;
};

}  // namespace corvanta
