#pragma once
// What a pivot index holds, shared by the files that build it, pivot from it and patch it.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analytics/pivot_index.h"
#include "core/types.h"
#include "table/table.h"

namespace corvanta {
namespace pivot_index_detail {

constexpr std::uint16_t kNoCode = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint16_t kNoMonth = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kKeys = 5;
constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractId = 2;
constexpr std::size_t kContractName = 3;

// What a row's flags say about it.
enum RowFlag : std::uint8_t {
  kExcluded = 1,          // of no customer: healed, but never pivoted
  kBorrowsCustomer = 2,   // its customer name comes from another row of its customer
  kBorrowsContract = 4,   // its contract name comes from another row of its contract
  kNullCustomerId = 8,    // its customer id was null: it neither borrows nor lends by it
  kNullContractId = 16,   // the same for its contract id
};
constexpr std::uint8_t kBorrows = kBorrowsCustomer | kBorrowsContract;

// Above this share of changed rows a new index costs less than patching the old one.
constexpr std::size_t kPatchAtMostOneIn = 8;

using Lenders = std::unordered_map<const std::string*, std::vector<std::uint32_t>>;

}  // namespace pivot_index_detail

struct PivotIndex::Parts {
  Table rows;
  PivotRules rules;
  // Set when the index cannot stand in for the plain pivot (missing columns, keys that compare
  // equal without being equal, too many codes or months): every pivot is then made plainly.
  bool plain_only = false;

  std::vector<Value> codes;  // by code: its text, or null
  std::shared_ptr<const std::vector<std::uint16_t>> code_of_row;
  std::shared_ptr<const std::vector<double>> amount_of_row;    // signed as the rules say
  std::shared_ptr<const std::vector<std::uint16_t>> month_of_row;
  std::vector<Value> months;                                    // labels by month id, ascending
  // The layout the index read the dates in, and per code its first row whose date decides
  // the layout of a set (not excluded, date not blank).
  int layout_key = 0;
  std::vector<std::uint32_t> first_dated_row_of_code;

  // Key cells healed as a pivot heals them, in key order; a borrowed name is its sentinel here.
  std::array<std::shared_ptr<const Cells>, pivot_index_detail::kKeys> keys;
  // Per key column a truth value or a number it holds (they never meet in one), else null.
  std::array<Value, pivot_index_detail::kKeys> key_kind;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> borrowers;  // ascending
  // Per id of a borrowing row: the rows that lend a name, ascending.
  pivot_index_detail::Lenders customer_lenders;
  pivot_index_detail::Lenders contract_lenders;

  // The rows whose keys do not depend on the set of codes (not excluded, dated, borrowing
  // nothing), sorted by key and then row; and whether each has the keys of the one before it.
  std::vector<std::uint32_t> order;
  std::vector<char> same_as_prev;

  std::optional<ContractKeySet> changed_pairs;
  // Per code, whether a row of it changed its contract since the index this one was patched
  // from; none when the rows were indexed anew.
  std::optional<std::vector<char>> changed_codes;

  [[nodiscard]] const Value& key(std::size_t k, std::uint32_t row) const { return (*keys[k])[row]; }
};

namespace pivot_index_detail {

using Parts = PivotIndex::Parts;

// A row's keys, with the names a pivot's set of codes lends it.
struct Placed {
  std::uint32_t row;
  Value customer_name;
  Value contract_name;
  std::size_t position = 0;  // where it goes among the sorted rows
};

class KeysOf {
 public:
  explicit KeysOf(const Parts& parts) : parts_(parts) {}
  [[nodiscard]] const Value& of(std::uint32_t row, std::size_t k) const { return parts_.key(k, row); }
  [[nodiscard]] const Value& of(const Placed& p, std::size_t k) const {
    if (k == kCustomerName) return p.customer_name;
    if (k == kContractName) return p.contract_name;
    return parts_.key(k, p.row);
  }
  // compare_keys over the five keys, then the row.
  template <typename A, typename B>
  [[nodiscard]] int compare(const A& a, std::uint32_t row_a, const B& b, std::uint32_t row_b) const {
    for (std::size_t k = 0; k < kKeys; ++k) {
      const int c = compare_keys(of(a, k), of(b, k));
      if (c != 0) return c;
    }
    return row_a < row_b ? -1 : (row_a > row_b ? 1 : 0);
  }
  template <typename A, typename B>
  [[nodiscard]] bool same(const A& a, const B& b) const {
    for (std::size_t k = 0; k < kKeys; ++k) {
      if (!same_key(of(a, k), of(b, k))) return false;
    }
    return true;
  }

 private:
  const Parts& parts_;
};

// Whether the row is among those sorted once for every set of codes.
[[nodiscard]] bool sorts_plainly(const Parts& parts, std::uint32_t row);
// Marks, for the whole order, whether each row has the keys of the one before it.
void mark_same_as_prev(Parts& parts);
// The rows that lend a name by the ids of `pair` (0 customer, 1 contract), per id of `wanted`.
[[nodiscard]] Lenders lenders_of(const Parts& parts, std::size_t pair,
                                 const std::unordered_set<const std::string*>& wanted);
// The ids that borrowing rows need lenders for, by pair.
[[nodiscard]] std::unordered_set<const std::string*> borrowed_ids(const Parts& parts,
                                                                  std::size_t pair);
// Everything the index holds, made from the rows.
[[nodiscard]] std::shared_ptr<const Parts> index_rows(const Table& rows, PivotRules rules);

}  // namespace pivot_index_detail
}  // namespace corvanta
