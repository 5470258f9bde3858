#include "table/column_texts.h"

#include <functional>

namespace corvanta {
namespace {

constexpr std::size_t kInitialSlots = 256;
// Judged once this many texts were looked up: a column that kept missing more than half the time
// is one of mostly distinct texts.
constexpr std::size_t kTrialLookups = 4096;
// More distinct texts than this would not stay in cache anyway.
constexpr std::size_t kMostTexts = std::size_t{1} << 15;

}  // namespace

Value ColumnTexts::text(std::string_view bytes) {
  // Neighbouring rows often repeat a text: the last one is checked before any hashing.
  if (recent_.is_text() && recent_.as_text() == bytes) return recent_;
  const std::size_t hash = std::hash<std::string_view>{}(bytes);
  if (aside_) return recent_ = Value::text(bytes, hash);
  if (slots_.empty()) slots_.resize(kInitialSlots);
  ++lookups_;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
    Slot& slot = slots_[pos];
    if (slot.value.is_null()) break;
    if (slot.hash == hash && slot.value.as_text() == bytes) return recent_ = slot.value;
  }
  ++misses_;
  recent_ = Value::text(bytes, hash);
  if (lookups_ >= kTrialLookups && misses_ * 2 > lookups_) {
    step_aside();
    return recent_;
  }
  if ((used_ + 1) * 2 > slots_.size()) {
    if (slots_.size() >= 2 * kMostTexts) {
      step_aside();
      return recent_;
    }
    grow();
  }
  const std::size_t grown_mask = slots_.size() - 1;
  std::size_t pos = hash & grown_mask;
  while (!slots_[pos].value.is_null()) pos = (pos + 1) & grown_mask;
  slots_[pos] = Slot{hash, recent_};
  ++used_;
  return recent_;
}

void ColumnTexts::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.value.is_null()) continue;
    std::size_t pos = slot.hash & mask;
    while (!slots_[pos].value.is_null()) pos = (pos + 1) & mask;
    slots_[pos] = slot;
  }
}

void ColumnTexts::step_aside() {
  aside_ = true;
  std::vector<Slot>().swap(slots_);
  used_ = 0;
}

}  // namespace corvanta
