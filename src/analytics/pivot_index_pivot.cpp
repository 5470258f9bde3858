// Pivots from the index: the set's borrowing rows placed among the sorted ones, the rows
// grouped by their keys, each group's months summed.

#include "analytics/pivot_index_parts.h"

#include <algorithm>

#include "analytics/months.h"
#include "core/task_pool.h"
#include "table/ops.h"

namespace corvanta {
namespace pivot_index_detail {
namespace {

// The first row of the set that lends a name to the id, or none.
std::optional<std::uint32_t> first_lender(const Lenders& lenders, const Value& id,
                                          const std::vector<std::uint16_t>& codes,
                                          const std::vector<char>& allowed) {
  const auto it = lenders.find(id.text_handle());
  if (it == lenders.end()) return std::nullopt;
  for (std::uint32_t row : it->second) {
    if (allowed[codes[row]]) return row;
  }
  return std::nullopt;
}

// The set's borrowing rows with the names it lends them, in key order, each with its place
// among the sorted rows.
std::vector<Placed> place_borrowers(const Parts& parts, const std::vector<char>& allowed) {
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  std::vector<Placed> placed;
  for (std::uint32_t row : parts.borrowers) {
    if (codes[row] == kNoCode || !allowed[codes[row]] || (parts.flags[row] & kExcluded) ||
        (*parts.month_of_row)[row] == kNoMonth) {
      continue;
    }
    Placed p{row, parts.key(kCustomerName, row), parts.key(kContractName, row)};
    if (parts.flags[row] & kBorrowsCustomer) {
      if (auto lender = first_lender(parts.customer_lenders, parts.key(0, row), codes, allowed)) {
        p.customer_name = parts.key(kCustomerName, *lender);
      }
    }
    if (parts.flags[row] & kBorrowsContract) {
      if (auto lender =
              first_lender(parts.contract_lenders, parts.key(kContractId, row), codes, allowed)) {
        p.contract_name = parts.key(kContractName, *lender);
      }
    }
    placed.push_back(std::move(p));
  }
  const KeysOf keys(parts);
  std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
    return keys.compare(a, a.row, b, b.row) < 0;
  });
  for (Placed& p : placed) {
    p.position = static_cast<std::size_t>(
        std::partition_point(parts.order.begin(), parts.order.end(),
                             [&](std::uint32_t row) { return keys.compare(row, row, p, p.row) < 0; }) -
        parts.order.begin());
  }
  return placed;
}

// The rows of one pivot in pivot order, grouped: every group's rows ascending.
struct Grouping {
  std::vector<std::uint32_t> rows;
  std::vector<std::size_t> group_start;  // one past the end last
  // Per group: its first row, and the borrowing row it is when that lends the keys.
  std::vector<std::uint32_t> first_row;
  std::vector<const Placed*> first_placed;
};

Grouping group_rows_of(const Parts& parts, const std::vector<char>& allowed,
                        const std::vector<Placed>& placed) {
  const KeysOf keys(parts);
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  Grouping out;
  // The last row taken: a run number of the sorted rows, or the borrowing one.
  bool any = false;
  std::size_t last_run = 0;
  const Placed* last_placed = nullptr;
  std::uint32_t last_row = 0;
  const auto start_group = [&](std::uint32_t row, const Placed* p) {
    out.group_start.push_back(out.rows.size());
    out.first_row.push_back(row);
    out.first_placed.push_back(p);
  };
  const auto take_placed = [&](const Placed& p) {
    const bool same = any && (last_placed != nullptr ? keys.same(*last_placed, p)
                                                     : keys.same(last_row, p));
    if (!same) start_group(p.row, &p);
    out.rows.push_back(p.row);
    any = true;
    last_placed = &p;
    last_row = p.row;
  };
  std::size_t next_placed = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < parts.order.size(); ++i) {
    if (i > 0 && !parts.same_as_prev[i]) ++run;
    while (next_placed < placed.size() && placed[next_placed].position == i) {
      take_placed(placed[next_placed++]);
    }
    const std::uint32_t row = parts.order[i];
    if (!allowed[codes[row]]) continue;
    const bool same = any && (last_placed != nullptr ? keys.same(*last_placed, row)
                                                     : last_run == run);
    if (!same) start_group(row, nullptr);
    out.rows.push_back(row);
    any = true;
    last_placed = nullptr;
    last_run = run;
    last_row = row;
  }
  while (next_placed < placed.size()) take_placed(placed[next_placed++]);
  out.group_start.push_back(out.rows.size());
  return out;
}

Table pivot_of(const Parts& parts, const Grouping& grouping) {
  const std::size_t count = grouping.first_row.size();
  const std::vector<std::uint16_t>& month_of_row = *parts.month_of_row;
  const std::vector<double>& amounts = *parts.amount_of_row;
  std::vector<char> used(parts.months.size(), 0);
  for (std::uint32_t row : grouping.rows) used[month_of_row[row]] = 1;
  std::vector<std::size_t> column_of_month(parts.months.size(), 0);
  std::vector<std::size_t> used_months;
  for (std::size_t m = 0; m < used.size(); ++m) {
    if (!used[m]) continue;
    column_of_month[m] = used_months.size();
    used_months.push_back(m);
  }

  const KeysOf keys(parts);
  std::array<Cells, kKeys> key_cells;
  for (Cells& cells : key_cells) cells.resize(count);
  // The columns are taken from the heap of the calling thread, so that their memory, once freed,
  // serves the next pivot rather than lie idle with a worker; the workers only fill them.
  std::vector<Cells> sums(used_months.size());
  for (Cells& column : sums) column.reserve(count);
  std::vector<Task> fill_columns;
  for (Cells& column : sums) {
    fill_columns.emplace_back([&column, count] { column.assign(count, Value::real(0.0)); });
  }
  run_side_by_side_if_large(count, fill_columns);
  // Each group's rows are summed in row order, months apart, as month_pivot sums them.
  for_each_part(count, [&](std::size_t from, std::size_t to) {
    std::vector<CompensatedSum> cell(used_months.size());
    std::vector<std::size_t> touched;
    for (std::size_t g = from; g < to; ++g) {
      for (std::size_t i = grouping.group_start[g]; i < grouping.group_start[g + 1]; ++i) {
        const std::uint32_t row = grouping.rows[i];
        const std::size_t c = column_of_month[month_of_row[row]];
        if (std::find(touched.begin(), touched.end(), c) == touched.end()) touched.push_back(c);
        cell[c].add(amounts[row]);
      }
      for (std::size_t c : touched) {
        sums[c][g] = Value::real(cell[c].value());
        cell[c] = CompensatedSum{};
      }
      touched.clear();
      for (std::size_t k = 0; k < kKeys; ++k) {
        const Placed* p = grouping.first_placed[g];
        key_cells[k][g] = p != nullptr ? keys.of(*p, k) : keys.of(grouping.first_row[g], k);
      }
    }
  });

  Table out;
  for (std::size_t k = 0; k < kKeys; ++k) out.add_column(parts.rules.key_names[k], std::move(key_cells[k]));
  for (std::size_t c = 0; c < used_months.size(); ++c) {
    out.add_column(std::string(parts.months[used_months[c]].as_text()), std::move(sums[c]));
  }
  return out;
}

}  // namespace
}  // namespace pivot_index_detail

using namespace pivot_index_detail;

std::optional<Table> PivotIndex::pivot(const std::function<bool(const Value& code)>& keep) const {
  const Parts& parts = *parts_;
  if (parts.plain_only) return std::nullopt;
  std::vector<char> allowed(parts.codes.size(), 0);
  std::uint32_t first_dated = kNoRow;
  for (std::size_t code = 0; code < parts.codes.size(); ++code) {
    if (!keep(parts.codes[code])) continue;
    allowed[code] = 1;
    first_dated = std::min(first_dated, parts.first_dated_row_of_code[code]);
  }
  // The set's first date picks how its dates read; the index read them one way only.
  if (first_dated != kNoRow &&
      date_layout_key(parts.rows.column(parts.rules.date_column)[first_dated]) !=
          parts.layout_key) {
    return std::nullopt;
  }
  const std::vector<Placed> placed = place_borrowers(parts, allowed);
  return pivot_of(parts, group_rows_of(parts, allowed, placed));
}

}  // namespace corvanta
