#pragma once
// Keys and maps shared by the data store, the analytics, the report models and the window.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace corvanta {

// "YYYY-MM"; month labels sort chronologically as text.
using MonthLabel = std::string;
using CategoryCode = int;
using TabKey = std::string;

namespace detail {
inline void hash_combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
}  // namespace detail

struct ContractKey {
  std::string customer_id;
  std::string contract_id;
  friend bool operator==(const ContractKey&, const ContractKey&) = default;
  friend auto operator<=>(const ContractKey&, const ContractKey&) = default;
};

struct OverrideKey {
  std::string customer_id;
  std::string contract_id;
  MonthLabel month;
  friend bool operator==(const OverrideKey&, const OverrideKey&) = default;
  friend auto operator<=>(const OverrideKey&, const OverrideKey&) = default;
};

struct AssignmentKey {
  std::string reference_no;
  std::string customer_id;
  friend bool operator==(const AssignmentKey&, const AssignmentKey&) = default;
  friend auto operator<=>(const AssignmentKey&, const AssignmentKey&) = default;
};

struct ContractPair {
  std::string contract_id;
  std::string contract_name;
  friend bool operator==(const ContractPair&, const ContractPair&) = default;
};

struct ContractKeyHash {
  std::size_t operator()(const ContractKey& k) const noexcept {
    std::size_t seed = std::hash<std::string>{}(k.customer_id);
    detail::hash_combine(seed, std::hash<std::string>{}(k.contract_id));
    return seed;
  }
};

struct OverrideKeyHash {
  std::size_t operator()(const OverrideKey& k) const noexcept {
    std::size_t seed = std::hash<std::string>{}(k.customer_id);
    detail::hash_combine(seed, std::hash<std::string>{}(k.contract_id));
    detail::hash_combine(seed, std::hash<std::string>{}(k.month));
    return seed;
  }
};

struct AssignmentKeyHash {
  std::size_t operator()(const AssignmentKey& k) const noexcept {
    std::size_t seed = std::hash<std::string>{}(k.reference_no);
    detail::hash_combine(seed, std::hash<std::string>{}(k.customer_id));
    return seed;
  }
};

using OverrideKeySet = std::unordered_set<OverrideKey, OverrideKeyHash>;
using AssignmentKeySet = std::unordered_set<AssignmentKey, AssignmentKeyHash>;
using ContractKeySet = std::unordered_set<ContractKey, ContractKeyHash>;
using AssignmentMap = std::unordered_map<AssignmentKey, ContractPair, AssignmentKeyHash>;

// The codes of one (customer, contract), by month. An absent month reads as 0.
using MonthCodes = std::map<MonthLabel, CategoryCode>;

// Category code per (customer, contract) and month; an absent pair or month reads as 0.
//
// The inner month maps are immutable and shared: copying a CategoryMap is cheap and gives an
// independent map (a write replaces the one inner map it touches), and a report model may keep
// the inner map of a pair it shows without ever seeing a later change.
class CategoryMap {
 public:
  using Entries = std::unordered_map<ContractKey, std::shared_ptr<const MonthCodes>, ContractKeyHash>;

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] bool contains(const ContractKey& key) const { return entries_.contains(key); }

  // The pair's month map, or nullptr when the pair is absent.
  [[nodiscard]] const MonthCodes* find(const ContractKey& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.get();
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

  [[nodiscard]] Entries::const_iterator begin() const { return entries_.begin(); }
  [[nodiscard]] Entries::const_iterator end() const { return entries_.end(); }

  friend bool operator==(const CategoryMap& a, const CategoryMap& b);

 private:
  Entries entries_;
};

// Per-category monthly totals: code -> month -> amount.
using CatAmounts = std::map<CategoryCode, std::map<MonthLabel, double>>;

}  // namespace corvanta
