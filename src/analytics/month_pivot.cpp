/*
 * Sums amounts into a table with one row per key and one column per month. The first overload
 * drops rows without a month, groups the rest and hands over to the second, which orders the
 * months, gathers each group's rows and adds them up. `months` and `amounts` are read by the row
 * numbers of `rows`, so both must cover every row.
 */
#include "analytics/month_pivot.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "table/ops.h"
#include "table/ranked_groups.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

// The mark in group_of_row for a row that belongs to no group.
constexpr std::uint32_t kNoGroup = UINT32_MAX;

// The distinct months, ascending, and the column of every dated row.
struct MonthColumns {
  std::vector<Value> months;
  std::vector<std::uint32_t> column_of_row;
};

// Numbers the months as they first appear, sorts those numbers, then inverts the order into
// columns. Months 2024-03, 2024-01, 2024-03 give the distinct list {03, 01}, order {1, 0} and row
// columns {1, 0, 1}. Rows not listed in `rows` keep column 0, which means nothing and must not be
// read.
MonthColumns month_columns(const Cells& months, std::span<const std::size_t> rows) {
  ValueIndex index;
  std::vector<std::uint32_t> distinct_of_row(months.size());
  for (std::size_t r : rows) distinct_of_row[r] = index.insert(months[r]);
  const std::vector<Value>& distinct = index.values();
  std::vector<std::uint32_t> order(distinct.size());
  std::iota(order.begin(), order.end(), 0U);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_keys(distinct[a], distinct[b]) < 0;
  });
  std::vector<std::uint32_t> column_of_distinct(distinct.size());
  MonthColumns out;
  for (std::uint32_t c = 0; c < order.size(); ++c) {
    column_of_distinct[order[c]] = c;
    out.months.push_back(distinct[order[c]]);
  }
  out.column_of_row.assign(months.size(), 0);
  for (std::size_t r : rows) out.column_of_row[r] = column_of_distinct[distinct_of_row[r]];
  return out;
}

}  // namespace

Table month_pivot(const Table& rows, std::span<const std::size_t> key_cols, const Cells& months,
                  std::span<const double> amounts) {
  std::vector<std::size_t> dated;
  dated.reserve(rows.rows());
  for (std::size_t r = 0; r < rows.rows(); ++r) {
    if (!months[r].is_null()) dated.push_back(r);
  }
  const Groups groups = dated.size() == rows.rows() ? group_rows_ranked(rows, key_cols)
                                                    : group_rows_ranked(rows, key_cols, dated);
  return month_pivot(rows, groups, key_cols, months, amounts);
}

Table month_pivot(const Table& rows, const Groups& groups, std::span<const std::size_t> key_cols,
                  const Cells& months, std::span<const double> amounts) {
  std::vector<std::size_t> dated;
  dated.reserve(rows.rows());
  for (std::size_t r = 0; r < rows.rows(); ++r) {
    if (groups.group_of_row[r] != kNoGroup) dated.push_back(r);
  }
  const MonthColumns columns = month_columns(months, dated);
  const std::size_t count = groups.count();
  const std::size_t width = columns.months.size();

  // The dated rows of every group, in row order.
  std::vector<std::size_t> offsets(count + 1, 0);
  // Counts go one slot late so that the running sum yields start positions. Rows in groups 0, 1, 0
  // count to {0, 2, 1}, sum to {0, 2, 3}, and fill members as {0, 2, 1}: group g owns offsets[g]
  // up to offsets[g + 1].
  for (std::size_t r : dated) ++offsets[groups.group_of_row[r] + 1];
  std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
  std::vector<std::size_t> members(dated.size());
  std::vector<std::size_t> next(offsets.begin(), offsets.end() - 1);
  for (std::size_t r : dated) members[next[groups.group_of_row[r]]++] = r;

  // Most keys have one posting per month: cells start at 0 and only months with rows are summed.
  std::vector<Cells> sums(width, Cells(count, Value::real(0.0)));
  std::vector<CompensatedSum> cell(width);
  std::vector<std::uint32_t> touched;
  for (std::size_t g = 0; g < count; ++g) {
    for (std::size_t i = offsets[g]; i < offsets[g + 1]; ++i) {
      const std::uint32_t m = columns.column_of_row[members[i]];
      if (std::find(touched.begin(), touched.end(), m) == touched.end()) touched.push_back(m);
      cell[m].add(amounts[members[i]]);
    }
    for (std::uint32_t m : touched) {
      sums[m][g] = Value::real(cell[m].value());
      // The accumulators are shared by all groups, so each one used is reset before the next group
      // adds to it.
      cell[m] = CompensatedSum{};
    }
    touched.clear();
  }

  Table out;
  for (std::size_t c : key_cols) {
    Cells keys;
    keys.reserve(count);
    // Rows of a group agree on the key columns, so its first row supplies the key values.
    for (std::size_t first : groups.first_row) keys.push_back(rows.at(first, c));
    out.add_column(rows.name(c), std::move(keys));
  }
  for (std::size_t m = 0; m < width; ++m) {
    out.add_column(text_form_string(columns.months[m]), std::move(sums[m]));
  }
  return out;
}

}  // namespace corvanta
