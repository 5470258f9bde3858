/*
 * Filters a pivot table down to the rows with activity in the requested months, either as a new
 * table or as the column and row indexes of that result. Month labels are first resolved to column
 * indexes, which then drive both the choice of columns and the activity test. The table and index
 * forms share these helpers and must treat tables without rows or requested months alike, so a
 * change to one guard belongs in the others too.
 */
#include "ui/active_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "analytics/months.h"
#include "core/amounts.h"
#include "core/task_pool.h"

namespace corvanta {

namespace {

// The requested months present in `df`, as column indexes in the order requested.
std::vector<std::size_t> requested_columns(const Table& df,
                                           const std::vector<MonthLabel>& requested_months) {
  std::vector<std::size_t> month_cols;
  for (const MonthLabel& month : requested_months) {
    if (const auto col = df.find(month)) month_cols.push_back(*col);
  }
  return month_cols;
}

std::vector<std::size_t> rows_above_threshold(const Table& df,
                                              const std::vector<std::size_t>& month_cols,
                                              bool is_diff) {
  // Each row adds its months in the order asked for; a long table's rows in parts side by side.
  std::vector<double> activity(df.rows(), 0.0);
  // Each part writes only its own rows of activity, so the parts need no lock, and the split does
  // not change the order of additions within a row.
  for_each_part(df.rows(), [&](std::size_t from, std::size_t to) {
    for (std::size_t c : month_cols) {
      const Cells& cells = df.column(c);
      for (std::size_t r = from; r < to; ++r) {
        const double magnitude = std::fabs(cells[r].to_double());
        // Months of 0.008 and -0.008 add up to 0.016, which passes the 0.01 limit, while their
        // largest magnitude, 0.008, does not.
        activity[r] = is_diff ? std::max(activity[r], magnitude) : activity[r] + magnitude;
      }
    }
  });
  std::vector<std::size_t> active;
  for (std::size_t r = 0; r < activity.size(); ++r) {
    if (exceeds_tolerance(activity[r])) active.push_back(r);
  }
  return active;
}

// The key columns, then the requested months.
std::vector<std::size_t> keys_and_months(const Table& df,
                                         const std::vector<std::size_t>& month_cols) {
  // With keys at 0 and 2 and months at 1 and 3, a request for the month at 3 gives 0, 2, 3: keys
  // in table order, other months dropped.
  std::vector<std::size_t> kept_cols;
  for (std::size_t c = 0; c < df.cols(); ++c) {
    if (!is_month_column(df.name(c))) kept_cols.push_back(c);
  }
  kept_cols.insert(kept_cols.end(), month_cols.begin(), month_cols.end());
  return kept_cols;
}

}  // namespace

Table keep_active_rows(const Table& df, const std::vector<MonthLabel>& requested_months,
                       bool is_diff) {
  if (df.empty() || df.cols() == 0) return df;

  const std::vector<std::size_t> month_cols = requested_columns(df, requested_months);
  if (month_cols.empty()) return df.without_rows();

  // Both index lists refer to df. Selecting columns leaves the rows in place, so the row indexes
  // still fit the narrowed table.
  return df.select_columns(keys_and_months(df, month_cols))
      .take_rows(rows_above_threshold(df, month_cols, is_diff));
}

std::vector<std::size_t> active_columns(const Table& df,
                                        const std::vector<MonthLabel>& requested_months) {
  const std::vector<std::size_t> month_cols = requested_columns(df, requested_months);
  // These are the cases where keep_active_rows does not narrow the columns, so every index is
  // returned.
  if (df.empty() || month_cols.empty()) {
    std::vector<std::size_t> all(df.cols());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
  }
  return keys_and_months(df, month_cols);
}

std::vector<std::size_t> active_rows(const Table& df,
                                     const std::vector<MonthLabel>& requested_months,
                                     bool is_diff) {
  // An empty result can also mean that no row passed the threshold.
  if (df.empty() || df.cols() == 0) return {};
  const std::vector<std::size_t> month_cols = requested_columns(df, requested_months);
  if (month_cols.empty()) return {};
  return rows_above_threshold(df, month_cols, is_diff);
}

}  // namespace corvanta
