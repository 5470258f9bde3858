#pragma once
// Lenient reading of dates and amounts, shared by the analytics and the dialogs.

#include <string>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace corvanta {

// The month ("YYYY-MM" text) of every date, or null where a value gives no date. The first
// non-empty value picks the layout (ISO 2024-01-15, 2024-1-5 or 2024-01, the first two with an
// optional time, fraction of a second and zone such as 2024-01-15T10:30:00.000+02:00; 2024/01/15;
// US 01/15/2024 or 1/5/2024) and every other value must fit it; when the first value fits no
// layout, each value is read by itself. The month is the one written: a zone does not move it.
[[nodiscard]] Cells month_labels(const Cells& dates);

// Whether month_labels passes over `v` when it looks for the first non-empty value.
[[nodiscard]] bool is_blank_date(const Value& v);
// The way month_labels reads every value of a column whose first non-empty value is
// `first_date`: columns whose first values give the same key get the same month for every value.
[[nodiscard]] int date_layout_key(const Value& first_date);

// Numbers as they are; texts read leniently (blanks, sign, decimals, exponent, comma thousands
// separators); anything else, and any non-finite value, counts as 0.
[[nodiscard]] std::vector<double> parse_amounts(const Cells& values);

// A column holds amounts per month exactly when its name contains "-".
[[nodiscard]] bool is_month_column(std::string_view name);

// "reference_no." when the ledger rows have it, else "reference_no".
[[nodiscard]] std::string reference_column(const Table& ledger_rows);

}  // namespace corvanta
