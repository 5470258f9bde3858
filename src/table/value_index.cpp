/*
 * Numbers values through an open-addressed table probed linearly from a mixed hash. An insert
 * first compares with the value inserted last and reaches the table only when they differ. The
 * slots may be rebuilt at any insert into the table, while the numbers, which are positions in
 * values_, never change.
 */
#include "table/value_index.h"

#include <bit>

namespace corvanta {
namespace {

// Texts, the common case, are hashed by their interned handle right here; a text never equals
// a non-text, so their hashes need not agree with key_hash.
std::uint32_t index_hash(const Value& v) noexcept {
  // Hashing the handle fits equal(), which compares texts by handle alone.
  std::uint64_t x = v.is_text() ? reinterpret_cast<std::uintptr_t>(v.text_handle()) : key_hash(v);
  // The table position uses only the low bits, so the high bits are folded into them.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::uint32_t>(x);
}

}  // namespace

bool ValueIndex::equal(const Value& a, const Value& b) const noexcept {
  if (a.is_text() || b.is_text()) {
    return a.is_text() && b.is_text() && a.text_handle() == b.text_handle();
  }
  if (match_ == ValueMatch::SameKey) return same_key(a, b);
  // A NaN also matches its own bit pattern here, where == would number it anew each time.
  if (a.is_real() && b.is_real()) {  // by bits: -0.0 and 0.0 have different texts
    return std::bit_cast<std::uint64_t>(a.as_real()) == std::bit_cast<std::uint64_t>(b.as_real());
  }
  return a == b;
}

std::uint32_t ValueIndex::insert(const Value& v) {
  // Until the first insert last_ is only a default Value, so the id is tested first.
  if (last_id_ != kNone && equal(last_, v)) return last_id_;
  last_ = v;
  last_id_ = insert_new(v);
  return last_id_;
}

std::uint32_t ValueIndex::insert_new(const Value& v) {
  // At least half the slots stay empty, which is what ends the probe loops here and in find. With
  // 16 slots and 8 values, (8 + 1) * 2 = 18 exceeds 16, so the next call doubles the table, even
  // for a known value.
  if ((values_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint32_t hash = index_hash(v);
  // The slot count starts at 16 and only doubles, so this mask acts as a modulo.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
    Slot& slot = slots_[pos];
    if (slot.id == kNone) {
      slot = Slot{v, hash, static_cast<std::uint32_t>(values_.size())};
      values_.push_back(v);
      return slot.id;
    }
    if (slot.hash == hash && equal(slot.value, v)) return slot.id;
  }
}

std::uint32_t ValueIndex::find(const Value& v) const noexcept {
  const std::uint32_t hash = index_hash(v);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
    const Slot& slot = slots_[pos];
    if (slot.id == kNone) return kNone;
    if (slot.hash == hash && equal(slot.value, v)) return slot.id;
  }
}

// Moves each entry by its stored hash and keeps its id. Hash 17 starts at slot 1 of 16 but at slot
// 17 of 32.
void ValueIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id == kNone) continue;
    std::size_t pos = slot.hash & mask;
    while (slots_[pos].id != kNone) pos = (pos + 1) & mask;
    slots_[pos] = slot;
  }
}

// The index is not cleared first, so numbering continues from what it already holds; with a new
// one, cells a, b, a give 0, 1, 0.
std::vector<std::uint32_t> number_values(const std::vector<Value>& cells, ValueIndex& index) {
  std::vector<std::uint32_t> out(cells.size());
  for (std::size_t r = 0; r < cells.size(); ++r) out[r] = index.insert(cells[r]);
  return out;
}

}  // namespace corvanta
