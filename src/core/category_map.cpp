/*
 * Implements the writes, snapshots and comparison of a map that shares its storage at two levels.
 * Writers go through own(), which separates the outer table from other copies, and then replace a
 * pair's month map rather than edit it.
 */
#include "core/category_map.h"

namespace corvanta {

CategoryMap::Entries& CategoryMap::own() {
  // Copies only the keys and pointers; the month maps stay shared between both tables.
  if (entries_.use_count() > 1) entries_ = std::make_shared<Entries>(*entries_);
  return *entries_;
}

std::shared_ptr<const MonthCodes> CategoryMap::share(const ContractKey& key) const {
  auto it = entries_->find(key);
  if (it != entries_->end()) return it->second;
  static const auto kEmpty = std::make_shared<const MonthCodes>();
  return kEmpty;
}

void CategoryMap::ensure(const ContractKey& key) {
  // Checking first spares a shared table from being copied when the pair already exists.
  if (!entries_->contains(key)) own().emplace(key, std::make_shared<const MonthCodes>());
}

void CategoryMap::set(const ContractKey& key, const MonthLabel& month, CategoryCode code) {
  // A new pair starts with a null pointer here, hence the test of slot below.
  auto& slot = own()[key];
  // Copy on write: whoever holds the previous snapshot keeps seeing it unchanged.
  auto updated = slot ? std::make_shared<MonthCodes>(*slot) : std::make_shared<MonthCodes>();
  (*updated)[month] = code;
  slot = std::move(updated);
}

void CategoryMap::assign(const ContractKey& key, MonthCodes codes) {
  own()[key] = std::make_shared<const MonthCodes>(std::move(codes));
}

void CategoryMap::assign_shared(const ContractKey& key, std::shared_ptr<const MonthCodes> codes) {
  own()[key] = std::move(codes);
}

bool operator==(const CategoryMap& a, const CategoryMap& b) {
  if (a.entries_ == b.entries_) return true;
  if (a.entries_->size() != b.entries_->size()) return false;
  for (const auto& [key, codes] : *a.entries_) {
    // With equal sizes, finding each key of a in b proves the key sets match. A pair with no
    // months still differs from an absent pair, although code() reads 0 for both.
    const MonthCodes* other = b.find(key);
    if (other == nullptr || *other != *codes) return false;
  }
  return true;
}

}  // namespace corvanta
