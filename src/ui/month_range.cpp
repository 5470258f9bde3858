/*
 * Turns month texts into positions in the month list and works out ranges and starting selections
 * from these. Order means order in the list, not a comparison of dates, so the list must be
 * ascending for the results to make sense. An absent month has no position, and each function
 * settles for itself what happens then.
 */
#include "ui/month_range.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace corvanta {
namespace {

std::optional<std::size_t> position_of(const std::vector<MonthLabel>& months,
                                       std::string_view month) {
  const auto it = std::find(months.begin(), months.end(), month);
  if (it == months.end()) return std::nullopt;
  return static_cast<std::size_t>(std::distance(months.begin(), it));
}

// Year 2025 and month 3 give "2025-03"; the zero padding matters because labels are matched as
// exact text.
MonthLabel month_label(int year, int month) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

}  // namespace

std::vector<MonthLabel> visible_range(const std::vector<MonthLabel>& all_months,
                                      std::string_view from, std::string_view to) {
  std::optional<std::size_t> first = position_of(all_months, from);
  std::optional<std::size_t> last = position_of(all_months, to);
  if (!first || !last) return all_months;
  if (*first > *last) std::swap(first, last);
  // The end of an iterator range is excluded, hence the + 1: positions 2 and 4 give the three
  // months 2, 3 and 4.
  return {all_months.begin() + static_cast<std::ptrdiff_t>(*first),
          all_months.begin() + static_cast<std::ptrdiff_t>(*last) + 1};
}

bool is_reversed_range(const std::vector<MonthLabel>& all_months, std::string_view from,
                       std::string_view to) {
  const std::optional<std::size_t> first = position_of(all_months, from);
  const std::optional<std::size_t> last = position_of(all_months, to);
  return first && last && *first > *last;
}

MonthDefaults default_month_positions(const std::vector<MonthLabel>& all_months,
                                      const std::tm& now) {
  MonthDefaults defaults;
  if (all_months.empty()) return defaults;
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 look up "2025-03".
  const int year = now.tm_year + 1900;
  const std::size_t last = all_months.size() - 1;
  defaults.highlight = position_of(all_months, month_label(year, now.tm_mon + 1)).value_or(last);
  defaults.from = position_of(all_months, month_label(year, 1)).value_or(0);
  // With a list that ends at "2025-09", December is not found and To starts at that last month.
  defaults.to = position_of(all_months, month_label(year, 12)).value_or(last);
  return defaults;
}

}  // namespace corvanta
