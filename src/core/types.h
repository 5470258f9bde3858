/*
 * Defines composite string keys, the hash functors for them and the container aliases that join
 * the two. Each functor hashes the key's first field and mixes in the rest in declaration order.
 * Equality and hash cover the same fields, so equal keys hash alike, as the unordered containers
 * require.
 */
#pragma once
// Keys and maps shared by the data store, the analytics, the report models and the window.

#include <cstddef>
#include <functional>
#include <map>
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
// Updates seed in place. Shifting the old seed makes the result depend on order, so the ids A, B
// and B, A usually hash differently, where a plain xor of the two hashes would give the same
// value.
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
  // Compares in declaration order: customer, contract, then month, so one contract's months sort
  // together and "2024-09" comes before "2024-10". Reordering the fields would change the sort
  // order.
  friend auto operator<=>(const OverrideKey&, const OverrideKey&) = default;
};

struct AssignmentKey {
  std::string reference_no;
  std::string customer_id;
  friend bool operator==(const AssignmentKey&, const AssignmentKey&) = default;
  friend auto operator<=>(const AssignmentKey&, const AssignmentKey&) = default;
};

// The mapped value of AssignmentMap rather than a key, hence equality but no ordering or hash.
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


// Per-category monthly totals: code -> month -> amount.
using CatAmounts = std::map<CategoryCode, std::map<MonthLabel, double>>;

}  // namespace corvanta
