#pragma once
// The month selectors: which months a From/To pair shows, and where the selectors start.

#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace corvanta {

// The months from `from` to `to`, both included, swapped when From lies after To; the whole list
// when either text is not in it.
[[nodiscard]] std::vector<MonthLabel> visible_range(const std::vector<MonthLabel>& all_months,
                                                    std::string_view from, std::string_view to);

// True when both texts are in the list and From lies strictly after To.
[[nodiscard]] bool is_reversed_range(const std::vector<MonthLabel>& all_months,
                                     std::string_view from, std::string_view to);

// Positions in the month list the selectors start at; nothing when the list is empty.
struct MonthDefaults {
  std::optional<std::size_t> highlight;
  std::optional<std::size_t> from;
  std::optional<std::size_t> to;
};

// Highlight: the current month, else the last month. From: January of this year, else the
// first month. To: December of this year, else the last month.
[[nodiscard]] MonthDefaults default_month_positions(const std::vector<MonthLabel>& all_months,
                                                    const std::tm& now);

}  // namespace corvanta
