#pragma once
// The category codes of every (customer, contract) by month.

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "core/month_codes.h"
#include "core/types.h"

namespace corvanta {

// Category code per (customer, contract) and month; an absent pair or month reads as 0.
//
// Copying a CategoryMap costs nothing and gives an independent map: the pairs are shared until
// one copy is written to, which then takes a copy of its own, and the inner month maps are
// immutable and shared (a write replaces the one inner map it touches). So a report model may
// keep the map it was built from without ever seeing a later change.
class CategoryMap {
 public:
  using Entries = std::unordered_map<ContractKey, std::shared_ptr<const MonthCodes>, ContractKeyHash>;

  CategoryMap() : entries_(std::make_shared<Entries>()) {}

  [[nodiscard]] std::size_t size() const { return entries_->size(); }
  [[nodiscard]] bool empty() const { return entries_->empty(); }
  [[nodiscard]] bool contains(const ContractKey& key) const { return entries_->contains(key); }

  // The pair's month map, or nullptr when the pair is absent.
  [[nodiscard]] const MonthCodes* find(const ContractKey& key) const {
    auto it = entries_->find(key);
    return it == entries_->end() ? nullptr : it->second.get();
  }
  // A shared, never-changing snapshot of the pair's month map (empty when absent).
  [[nodiscard]] std::shared_ptr<const MonthCodes> share(const ContractKey& key) const;

  [[nodiscard]] CategoryCode code(const ContractKey& key, const MonthLabel& month) const {
    const MonthCodes* codes = find(key);
    if (codes == nullptr) return 0;
    auto it = codes->find(month);
    return it == codes->end() ? 0 : it->second;
  }

  // Adds the pair with an empty month map when it is absent.
  void ensure(const ContractKey& key);
  // Sets one month of one pair, adding the pair when absent.
  void set(const ContractKey& key, const MonthLabel& month, CategoryCode code);
  // Replaces the whole month map of a pair.
  void assign(const ContractKey& key, MonthCodes codes);
  // Gives the pair a month map that other maps may share.
  void assign_shared(const ContractKey& key, std::shared_ptr<const MonthCodes> codes);
  void erase(const ContractKey& key) { own().erase(key); }

  [[nodiscard]] Entries::const_iterator begin() const { return entries_->cbegin(); }
  [[nodiscard]] Entries::const_iterator end() const { return entries_->cend(); }

  friend bool operator==(const CategoryMap& a, const CategoryMap& b);

 private:
  // The pairs, copied first when another map shares them.
  [[nodiscard]] Entries& own();

  std::shared_ptr<Entries> entries_;
};

}  // namespace corvanta
