#pragma once
// Dense numbering of distinct values, in order of first appearance.
//
// Open addressing over slots that hold the value itself, grown as distinct values arrive, so a
// column with few distinct values keeps its table in cache however long the column is.

#include <cstdint>
#include <vector>

#include "table/value.h"

namespace corvanta {

// Which values count as one: same_key (2 equals 2.0), or exact equality (same type and the
// same content, reals bit for bit), for values whose text forms must stay apart.
enum class ValueMatch { SameKey, Exact };

class ValueIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  explicit ValueIndex(ValueMatch match = ValueMatch::SameKey) : match_(match) {}

  // The number of `v`, numbering it next when it is new.
  std::uint32_t insert(const Value& v);
  // The number of `v`, or kNone.
  [[nodiscard]] std::uint32_t find(const Value& v) const noexcept;
  // The distinct values by number (the first of each).
  [[nodiscard]] const std::vector<Value>& values() const noexcept { return values_; }
  [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }

 private:
  // The hash-table part of insert.
  [[nodiscard]] std::uint32_t insert_new(const Value& v);

  struct Slot {
    Value value;
    std::uint32_t hash = 0;
    std::uint32_t id = kNone;
  };
  [[nodiscard]] bool equal(const Value& a, const Value& b) const noexcept;
  void grow();

  ValueMatch match_;
  std::vector<Slot> slots_ = std::vector<Slot>(16);
  std::vector<Value> values_;
  // The value of the last insert and its id: columns often repeat a value on neighbouring rows.
  Value last_;
  std::uint32_t last_id_ = kNone;
};

// The number of every cell's value; `index` receives the distinct values.
[[nodiscard]] std::vector<std::uint32_t> number_values(const std::vector<Value>& cells,
                                                       ValueIndex& index);

}  // namespace corvanta
