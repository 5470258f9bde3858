#pragma once
// A small map keyed by sub-tab key that keeps its entries in insertion order, so iterating it
// walks the sub-tabs in tab order.

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types.h"

namespace corvanta {

template <typename T>
class TabMap {
 public:
  using Entry = std::pair<TabKey, T>;

  // The entry of `key`, appended with a default value when absent.
  [[nodiscard]] T& operator[](std::string_view key) {
    if (T* found = find(key); found != nullptr) return *found;
    return entries_.emplace_back(TabKey(key), T{}).second;
  }
  [[nodiscard]] T* find(std::string_view key) { return find_in(entries_, key); }
  [[nodiscard]] const T* find(std::string_view key) const { return find_in(entries_, key); }
  [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  [[nodiscard]] auto begin() { return entries_.begin(); }
  [[nodiscard]] auto end() { return entries_.end(); }
  [[nodiscard]] auto begin() const { return entries_.begin(); }
  [[nodiscard]] auto end() const { return entries_.end(); }

 private:
  template <typename Entries>
  [[nodiscard]] static auto find_in(Entries& entries, std::string_view key)
      -> decltype(&entries.front().second) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [key](const Entry& e) { return e.first == key; });
    return it == entries.end() ? nullptr : &it->second;
  }

  std::vector<Entry> entries_;
};

}  // namespace corvanta
