/*
 * Reads dates into "YYYY-MM" texts and amounts into doubles, giving null or 0 instead of failing.
 * For dates, the first non-blank value of a column fixes one layout for the rest, or leaves each
 * value to be tried against every layout. Small readers take digits and separators off the front
 * of a view, and a text counts only if it is used up to its end. Both column readers parse each
 * distinct text once and reuse the result for its repeats.
 */
#include "analytics/months.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analytics/text_checks.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

// The numeric values are what date_layout_key returns, so they must stay distinct from its -1.
enum class DateLayout { IsoDash, IsoSlash, UsSlash };
constexpr std::array<DateLayout, 3> kLayouts{DateLayout::IsoDash, DateLayout::IsoSlash,
                                             DateLayout::UsSlash};

struct YearMonth {
  int year;
  int month;
};

// Reads 1..max_digits digits (exactly `min_digits` at least) at the front of `s`.
std::optional<int> take_number(std::string_view& s, std::size_t min_digits,
                               std::size_t max_digits) {
  // Digits beyond max_digits stay in `s`, where the caller's next separator or end check refuses
  // them. With too few digits `s` is left untouched. Callers ask for nine digits at most, which
  // fits an int.
  std::size_t n = 0;
  while (n < s.size() && n < max_digits && s[n] >= '0' && s[n] <= '9') ++n;
  if (n < min_digits) return std::nullopt;
  int value = 0;
  std::from_chars(s.data(), s.data() + n, value);
  s.remove_prefix(n);
  return value;
}

bool take_char(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// A zone after an ISO time: "Z", or a sign and hh:mm or hhmm. It does not move the month.
bool valid_zone(std::string_view s) {
  if (s.empty() || s == "Z") return true;
  // A failed take_char consumes nothing, so the minus can be tried after the plus.
  if (!take_char(s, '+') && !take_char(s, '-')) return false;
  const auto hours = take_number(s, 2, 2);
  if (!hours || *hours > 23) return false;
  (void)take_char(s, ':');
  // Minutes are required: "+02:00" and "+0200" pass, "+02" does not.
  const auto minutes = take_number(s, 2, 2);
  return minutes && *minutes <= 59 && s.empty();
}

// An optional time of day after the date: " " or "T", then HH:MM, optional :SS and fraction,
// and, where the layout allows one, a zone.
bool valid_time_tail(std::string_view s, bool zone_allowed) {
  if (s.empty()) return true;
  if (s.front() != ' ' && s.front() != 'T') return false;
  s.remove_prefix(1);
  const auto hour = take_number(s, 2, 2);
  if (!hour || *hour > 23 || !take_char(s, ':')) return false;
  const auto minute = take_number(s, 2, 2);
  if (!minute || *minute > 59) return false;
  if (take_char(s, ':')) {
    const auto second = take_number(s, 2, 2);
    if (!second || *second > 59) return false;
    // A dot must be followed by a digit. A tenth fraction digit would be left over and fail the
    // check below.
    if (take_char(s, '.') && !take_number(s, 1, 9)) return false;
  }
  return zone_allowed ? valid_zone(s) : s.empty();
}

// The view is taken by value, so a failed attempt leaves the caller's text whole for the next
// layout.
std::optional<YearMonth> read_date(std::string_view s, DateLayout layout) {
  std::optional<int> year, month, day;
  if (layout == DateLayout::UsSlash) {
    month = take_number(s, 1, 2);
    if (!month || !take_char(s, '/')) return std::nullopt;
    day = take_number(s, 1, 2);
    if (!day || !take_char(s, '/')) return std::nullopt;
    year = take_number(s, 4, 4);
    if (!year) return std::nullopt;
  } else if (layout == DateLayout::IsoDash) {
    // ISO 8601 as spreadsheets and exports write it: unpadded month and day, or year and month
    // alone.
    year = take_number(s, 4, 4);
    if (!year || !take_char(s, '-')) return std::nullopt;
    month = take_number(s, 1, 2);
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    // "2024-01" ends here, before the day is read. That is why this branch checks the month range
    // itself, ahead of the shared check below.
    if (s.empty()) return YearMonth{*year, *month};
    if (!take_char(s, '-')) return std::nullopt;
    day = take_number(s, 1, 2);
    if (!day) return std::nullopt;
  } else {
    year = take_number(s, 4, 4);
    if (!year || !take_char(s, '/')) return std::nullopt;
    month = take_number(s, 2, 2);
    if (!month || !take_char(s, '/')) return std::nullopt;
    day = take_number(s, 2, 2);
    if (!day) return std::nullopt;
  }
  // The month must be tested before days_in_month, which uses it as an array index. "2023-02-29"
  // is refused because 29 exceeds 28, while "2024-02-29" passes.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  if (!valid_time_tail(s, layout == DateLayout::IsoDash)) return std::nullopt;
  return YearMonth{*year, *month};
}

// A text fits at most one layout, since the count of leading digits and the separator after them
// tell the three apart. The order of kLayouts therefore does not affect the result.
std::optional<YearMonth> read_any_layout(std::string_view s) {
  for (DateLayout layout : kLayouts) {
    if (auto ym = read_date(s, layout)) return ym;
  }
  return std::nullopt;
}

std::optional<DateLayout> layout_of(std::string_view s) {
  for (DateLayout layout : kLayouts) {
    if (read_date(s, layout)) return layout;
  }
  return std::nullopt;
}

// read_date allows four year digits and months 1 to 12, so the text is exactly 7 characters and
// fills the buffer with its terminator.
Value month_text(const YearMonth& ym) {
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "%04d-%02d", ym.year, ym.month);
  return Value::text(std::string_view(buf.data(), 7));
}

// Strict decimal syntax: sign, digits with optional comma grouping, fraction, exponent.
std::optional<double> read_amount_text(std::string_view s) {
  s = trim_blanks(s);
  std::string plain;
  plain.reserve(s.size());
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    // A leading plus is dropped because from_chars does not accept one; in the exponent it does.
    if (s[i] == '-') plain.push_back('-');
    ++i;
  }
  const std::size_t int_begin = i;
  std::size_t digits_in_group = 0;
  bool grouped = false;
  bool any_digit = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      plain.push_back(c);
      ++digits_in_group;
      any_digit = true;
    } else if (c == ',') {
      // First group 1-3 digits, later groups exactly three.
      const bool first_ok = !grouped && digits_in_group >= 1 && digits_in_group <= 3;
      const bool later_ok = grouped && digits_in_group == 3;
      if (i == int_begin || !(first_ok || later_ok)) return std::nullopt;
      grouped = true;
      digits_in_group = 0;
    } else {
      break;
    }
  }
  // The last group has no comma after it to trigger the check in the loop, so "1,23" is refused
  // here.
  if (grouped && digits_in_group != 3) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    plain.push_back('.');
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      plain.push_back(s[i]);
      any_digit = true;
    }
  }
  // Either side of the point may be empty, as in ".5" or "5.", but not both.
  if (!any_digit) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain.push_back(s[i++]);
    bool exponent_digit = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      plain.push_back(s[i]);
      exponent_digit = true;
    }
    if (!exponent_digit) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Well-formed text can still be out of range, such as "1e999"; that is refused too.
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The layout the first non-empty value picks; none means each value is read by itself.
std::optional<DateLayout> first_value_layout(const Value& first_date) {
  return first_date.is_text() ? layout_of(trim_blanks(first_date.as_text())) : std::nullopt;
}

}  // namespace

// A number is not blank, so a leading number settles the choice in month_labels: no layout, each
// value read by itself.
bool is_blank_date(const Value& v) {
  return v.is_null() || (v.is_text() && trim_blanks(v.as_text()).empty());
}

int date_layout_key(const Value& first_date) {
  const std::optional<DateLayout> layout = first_value_layout(first_date);
  return layout ? static_cast<int>(*layout) : -1;
}

Cells month_labels(const Cells& dates) {
  std::optional<DateLayout> layout;
  bool layout_decided = false;
  for (const Value& v : dates) {
    if (is_blank_date(v)) continue;
    layout = first_value_layout(v);
    layout_decided = true;
    break;
  }
  Cells out(dates.size());
  // A column of blanks only gives nulls throughout.
  if (!layout_decided) return out;

  // Dates repeat a lot; read each distinct text once.
  ValueIndex seen;
  std::vector<Value> month_of_text;
  for (std::size_t r = 0; r < dates.size(); ++r) {
    const Value& v = dates[r];
    if (!v.is_text()) continue;
    const std::uint32_t id = seen.insert(v);
    // An id equal to the list's size means a text not met before, so the list grows in step with
    // the ids.
    if (id == month_of_text.size()) {
      const std::string_view s = trim_blanks(v.as_text());
      // After a first value "2024-01-15", a later "01/15/2024" gives null. After a first value
      // "n/a", both give "2024-01".
      const auto ym = layout ? read_date(s, *layout) : read_any_layout(s);
      month_of_text.push_back(ym ? month_text(*ym) : Value::null());
    }
    out[r] = month_of_text[id];
  }
  return out;
}

std::vector<double> parse_amounts(const Cells& values) {
  std::vector<double> out(values.size(), 0.0);
  ValueIndex seen;
  std::vector<double> amount_of_text;
  for (std::size_t r = 0; r < values.size(); ++r) {
    const Value& v = values[r];
    if (v.is_number() || v.is_bool()) {
      const double d = v.to_double();
      // NaN and infinity become 0 so that one such cell cannot spoil a whole sum.
      out[r] = std::isfinite(d) ? d : 0.0;
    } else if (v.is_text()) {
      const std::uint32_t id = seen.insert(v);
      if (id == amount_of_text.size()) {
        amount_of_text.push_back(read_amount_text(v.as_text()).value_or(0.0));
      }
      out[r] = amount_of_text[id];
    }
  }
  return out;
}

bool is_month_column(std::string_view name) { return name.find('-') != std::string_view::npos; }

// The dotted name wins when both columns exist. When neither does, the returned name is absent
// from the table, so callers must test for it before reading the column.
std::string reference_column(const Table& ledger_rows) {
  return ledger_rows.has("reference_no.") ? "reference_no." : "reference_no";
}

}  // namespace corvanta
