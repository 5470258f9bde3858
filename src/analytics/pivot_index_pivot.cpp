// Pivots from the index: the set's borrowing rows placed among the sorted ones, the rows
// grouped by their keys, each group's months summed.

#include "analytics/pivot_index_parts.h"

#include <algorithm>
#include <mutex>
#include <span>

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
  // Each borrowing row's place is a binary search over the whole order: a long order's are
  // found side by side.
  const std::size_t part_count = placed.size() >= 64 ? pool_threads() : 1;
  std::vector<Task> tasks;
  for (std::size_t k = 0; k < part_count; ++k) {
    tasks.emplace_back([&, k] {
      const std::size_t last = placed.size() * (k + 1) / part_count;
      for (std::size_t i = placed.size() * k / part_count; i < last; ++i) {
        Placed& p = placed[i];
        p.position = static_cast<std::size_t>(
            std::partition_point(
                parts.order.begin(), parts.order.end(),
                [&](std::uint32_t row) { return keys.compare(row, row, p, p.row) < 0; }) -
            parts.order.begin());
      }
    });
  }
  run_side_by_side_if_large(parts.order.size(), tasks);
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

// The rows one part of the sorted order takes, grouped as if nothing came before them, with
// what the part's first and last rows need to be joined to the parts around it.
struct PartGrouping {
  Grouping grouping;
  bool any = false;
  // The first row taken: the borrowing one, else a sorted row and its run.
  const Placed* first_placed = nullptr;
  std::uint32_t first_row = 0;
  std::size_t first_run = 0;
  // The last row taken, likewise.
  const Placed* last_placed = nullptr;
  std::uint32_t last_row = 0;
  std::size_t last_run = 0;
};

// Positions [from, to) of the sorted order with the borrowing rows placed among them (those
// placed at the end too when `to` is the end); `run` is the run number at `from`.
PartGrouping group_part(const Parts& parts, const std::vector<char>& allowed,
                        std::span<const Placed> placed, std::size_t from, std::size_t to,
                        std::size_t run) {
  const KeysOf keys(parts);
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  PartGrouping part;
  Grouping& out = part.grouping;
  const auto start_group = [&](std::uint32_t row, const Placed* p) {
    out.group_start.push_back(out.rows.size());
    out.first_row.push_back(row);
    out.first_placed.push_back(p);
  };
  const auto taken = [&](std::uint32_t row, const Placed* p, std::size_t at_run) {
    out.rows.push_back(row);
    if (!part.any) {
      part.first_placed = p;
      part.first_row = row;
      part.first_run = at_run;
    }
    part.any = true;
    part.last_placed = p;
    part.last_row = row;
    if (p == nullptr) part.last_run = at_run;
  };
  const auto take_placed = [&](const Placed& p) {
    const bool same = part.any && (part.last_placed != nullptr ? keys.same(*part.last_placed, p)
                                                               : keys.same(part.last_row, p));
    if (!same) start_group(p.row, &p);
    taken(p.row, &p, 0);
  };
  std::size_t next_placed = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (i > 0 && !parts.same_as_prev[i]) ++run;
    while (next_placed < placed.size() && placed[next_placed].position == i) {
      take_placed(placed[next_placed++]);
    }
    const std::uint32_t row = parts.order[i];
    if (!allowed[codes[row]]) continue;
    const bool same = part.any && (part.last_placed != nullptr ? keys.same(*part.last_placed, row)
                                                               : part.last_run == run);
    if (!same) start_group(row, nullptr);
    taken(row, nullptr, run);
  }
  while (next_placed < placed.size()) take_placed(placed[next_placed++]);
  return part;
}

Grouping group_rows_of(const Parts& parts, const std::vector<char>& allowed,
                       const std::vector<Placed>& placed) {
  const std::size_t count = parts.order.size();
  // A long order is grouped in parts side by side: each part numbers runs from the count of run
  // breaks before it, and a part's first group joins the group before it when one pass would
  // have continued it.
  const std::size_t part_count = count >= ROWS_WORTH_THREADS ? 2 * pool_threads() : 1;
  std::vector<std::size_t> bounds(part_count + 1);
  for (std::size_t k = 0; k <= part_count; ++k) bounds[k] = count * k / part_count;
  std::vector<std::size_t> breaks(part_count + 1, 0);  // run breaks before each part
  std::vector<Task> tasks;
  for (std::size_t k = 0; k < part_count; ++k) {
    tasks.emplace_back([&, k] {
      std::size_t n = 0;
      for (std::size_t i = std::max<std::size_t>(bounds[k], 1); i < bounds[k + 1]; ++i) {
        if (!parts.same_as_prev[i]) ++n;
      }
      breaks[k + 1] = n;
    });
  }
  run_side_by_side_if_large(count, tasks);
  for (std::size_t k = 1; k <= part_count; ++k) breaks[k] += breaks[k - 1];

  const auto placed_from = [&placed](std::size_t position) {
    return static_cast<std::size_t>(
        std::lower_bound(placed.begin(), placed.end(), position,
                         [](const Placed& p, std::size_t at) { return p.position < at; }) -
        placed.begin());
  };
  std::vector<PartGrouping> made(part_count);
  tasks.clear();
  for (std::size_t k = 0; k < part_count; ++k) {
    tasks.emplace_back([&, k] {
      const std::size_t first = placed_from(bounds[k]);
      const std::size_t last = k + 1 == part_count ? placed.size() : placed_from(bounds[k + 1]);
      made[k] =
          group_part(parts, allowed, std::span<const Placed>(placed).subspan(first, last - first),
                     bounds[k], bounds[k + 1], breaks[k]);
    });
  }
  run_side_by_side_if_large(count, tasks);

  const KeysOf keys(parts);
  Grouping out;
  bool any = false;
  const Placed* last_placed = nullptr;
  std::uint32_t last_row = 0;
  std::size_t last_run = 0;
  for (PartGrouping& part : made) {
    if (!part.any) continue;
    Grouping& g = part.grouping;
    bool joins = false;
    if (any) {
      if (part.first_placed != nullptr) {
        joins = last_placed != nullptr ? keys.same(*last_placed, *part.first_placed)
                                       : keys.same(last_row, *part.first_placed);
      } else {
        joins = last_placed != nullptr ? keys.same(*last_placed, part.first_row)
                                       : last_run == part.first_run;
      }
    }
    const std::size_t offset = out.rows.size();
    out.rows.insert(out.rows.end(), g.rows.begin(), g.rows.end());
    for (std::size_t i = joins ? 1 : 0; i < g.group_start.size(); ++i) {
      out.group_start.push_back(offset + g.group_start[i]);
      out.first_row.push_back(g.first_row[i]);
      out.first_placed.push_back(g.first_placed[i]);
    }
    any = true;
    last_placed = part.last_placed;
    last_row = part.last_row;
    if (part.last_placed == nullptr) last_run = part.last_run;
  }
  out.group_start.push_back(out.rows.size());
  return out;
}

Table pivot_of(const Parts& parts, const Grouping& grouping) {
  const std::size_t count = grouping.first_row.size();
  const std::vector<std::uint16_t>& month_of_row = *parts.month_of_row;
  const std::vector<double>& amounts = *parts.amount_of_row;
  std::vector<char> used(parts.months.size(), 0);
  {
    std::mutex parts_done;
    for_each_part(grouping.rows.size(), [&](std::size_t from, std::size_t to) {
      std::vector<char> seen(parts.months.size(), 0);
      for (std::size_t i = from; i < to; ++i) seen[month_of_row[grouping.rows[i]]] = 1;
      const std::lock_guard lock(parts_done);
      for (std::size_t m = 0; m < seen.size(); ++m) used[m] = static_cast<char>(used[m] | seen[m]);
    });
  }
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
