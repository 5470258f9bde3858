#pragma once
// The category codes of one (customer, contract), by month.

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types.h"

namespace corvanta {

// Month -> code, ascending by month; an absent month reads as 0. A flat sorted list rather than a
// tree: a contract has a few dozen months, read far more often than changed, and the window holds
// tens of thousands of these.
class MonthCodes {
 public:
  using value_type = std::pair<MonthLabel, CategoryCode>;
  using const_iterator = std::vector<value_type>::const_iterator;

  MonthCodes() = default;
  // Like a map's: of two entries for one month the first is kept.
  MonthCodes(std::initializer_list<value_type> codes) {
    for (const value_type& entry : codes) {
      if (find(entry.first) == end()) (*this)[entry.first] = entry.second;
    }
  }

  [[nodiscard]] const_iterator begin() const noexcept { return codes_.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return codes_.end(); }
  [[nodiscard]] std::size_t size() const noexcept { return codes_.size(); }
  [[nodiscard]] bool empty() const noexcept { return codes_.empty(); }

  [[nodiscard]] const_iterator find(std::string_view month) const {
    const auto it = lower_bound(month);
    return it != codes_.end() && it->first == month ? const_iterator(it) : end();
  }
  // The month's code; throws std::out_of_range when the month is absent.
  [[nodiscard]] CategoryCode at(std::string_view month) const {
    const auto it = find(month);
    if (it == end()) throw std::out_of_range("no code for month " + std::string(month));
    return it->second;
  }
  // The month's code, added as 0 in its place when absent.
  CategoryCode& operator[](std::string_view month) {
    auto it = lower_bound(month);
    if (it == codes_.end() || it->first != month) it = codes_.emplace(it, MonthLabel(month), 0);
    return it->second;
  }
  void reserve(std::size_t months) { codes_.reserve(months); }

  friend bool operator==(const MonthCodes&, const MonthCodes&) = default;

 private:
  [[nodiscard]] std::vector<value_type>::const_iterator lower_bound(std::string_view month) const {
    return std::lower_bound(codes_.begin(), codes_.end(), month,
                            [](const value_type& e, std::string_view m) { return e.first < m; });
  }
  [[nodiscard]] std::vector<value_type>::iterator lower_bound(std::string_view month) {
    return std::lower_bound(codes_.begin(), codes_.end(), month,
                            [](const value_type& e, std::string_view m) { return e.first < m; });
  }

  std::vector<value_type> codes_;
};

}  // namespace corvanta
