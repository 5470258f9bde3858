#include "models/row_order.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>

#include "core/task_pool.h"
#include "table/ranked_groups.h"

namespace corvanta::detail {
namespace {

constexpr std::size_t kCustomerId = 0;
constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractId = 2;
constexpr std::size_t kContractName = 3;
constexpr std::size_t kContractKeys[] = {kCustomerId, kCustomerName, kContractId, kContractName};
constexpr std::size_t kSortKeys[] = {kCustomerName, kContractName};
constexpr std::size_t kCustomerKeys[] = {kCustomerId, kCustomerName};
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

// The first row of every run of equal contract keys, or nothing when the rows do not ascend
// strictly from run to run or a key is not a text (texts are interned, so equal texts have one
// handle, and for texts compare_keys finds equal exactly what same_key does).
bool contract_runs(const Table& pivot, std::vector<std::size_t>& starts) {
  const Cells* keys[4];
  for (std::size_t k = 0; k < 4; ++k) keys[k] = &pivot.column(kContractKeys[k]);
  // A long pivot's rows are read in parts side by side, each part's starts kept apart.
  std::map<std::size_t, std::vector<std::size_t>> starts_by_part;
  std::mutex parts_done;
  std::atomic<bool> runs{true};
  for_each_part(pivot.rows(), [&](std::size_t from, std::size_t to) {
    std::vector<std::size_t> found;
    for (std::size_t r = from; r < to && runs; ++r) {
      bool same = r > 0;
      for (const Cells* column : keys) {
        const Value& cell = (*column)[r];
        if (!cell.is_text()) {
          runs = false;
          return;
        }
        same = same && cell.text_handle() == (*column)[r - 1].text_handle();
      }
      if (same) continue;
      if (r > 0 && compare_rows(pivot, kContractKeys, r - 1, r) >= 0) {
        runs = false;
        return;
      }
      found.push_back(r);
    }
    const std::lock_guard lock(parts_done);
    starts_by_part[from] = std::move(found);
  });
  if (!runs) return false;
  for (const auto& [from, found] : starts_by_part)
    starts.insert(starts.end(), found.begin(), found.end());
  return true;
}

Cells cells_at(const Cells& column, const std::vector<std::size_t>& rows) {
  Cells out;
  out.reserve(rows.size());
  for (std::size_t r : rows) out.push_back(column[r]);
  return out;
}

// Stable counting sort of `order` (indexes into `rank`) by rank.
void stable_counting_sort(std::vector<std::size_t>& order, const std::vector<std::uint32_t>& rank) {
  std::uint32_t count = 0;
  for (std::uint32_t r : rank) count = std::max(count, r + 1);
  std::vector<std::size_t> start(static_cast<std::size_t>(count) + 1, 0);
  for (std::size_t i : order) ++start[rank[i] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::size_t> sorted(order.size());
  for (std::size_t i : order) sorted[start[rank[i]]++] = i;
  order.swap(sorted);
}

}  // namespace

std::vector<std::size_t> ranked_sort_order(const Table& table,
                                           std::span<const std::size_t> key_cols) {
  // The table layer's stable order already ranks each column's values before sorting.
  return stable_sort_order(table, key_cols);
}

ContractLayout contract_layout_by_sorting(const Table& pivot) {
  ContractLayout layout;
  layout.order = ranked_sort_order(pivot, kSortKeys);
  layout.contracts = group_rows(pivot, kContractKeys, GroupOrder::FirstAppearance, layout.order);
  layout.customers =
      group_rows(pivot, kCustomerKeys, GroupOrder::FirstAppearance, layout.contracts.first_row);
  return layout;
}

ContractLayout contract_layout(const Table& pivot) {
  std::vector<std::size_t> starts;
  if (pivot.cols() <= kContractName || !contract_runs(pivot, starts)) {
    return contract_layout_by_sorting(pivot);
  }
  // A customer's contracts are consecutive runs too: number the customer runs.
  std::vector<std::uint32_t> customer_run(starts.size(), 0);
  std::vector<std::size_t> customer_starts;
  const Cells& ids = pivot.column(kCustomerId);
  const Cells& names = pivot.column(kCustomerName);
  for (std::size_t run = 0; run < starts.size(); ++run) {
    const std::size_t b = starts[run];
    const bool same = run > 0 && ids[starts[run - 1]].text_handle() == ids[b].text_handle() &&
                      names[starts[run - 1]].text_handle() == names[b].text_handle();
    if (!same) customer_starts.push_back(b);
    customer_run[run] = static_cast<std::uint32_t>(customer_starts.size() - 1);
  }

  // Rows of equal names keep their table order in the stable sort, and each run lies in one
  // piece in the table, so sorting the runs by their names sorts the rows. A run's customer name
  // is its customer run's, so those are ranked once per customer.
  const std::vector<std::uint32_t> customer_name_rank = key_ranks(cells_at(names, customer_starts));
  const std::vector<std::uint32_t> contract_name_rank =
      key_ranks(cells_at(pivot.column(kContractName), starts));
  std::vector<std::uint32_t> by_customer_name(starts.size());
  for (std::size_t run = 0; run < starts.size(); ++run) {
    by_customer_name[run] = customer_name_rank[customer_run[run]];
  }
  std::vector<std::size_t> run_order(starts.size());
  std::iota(run_order.begin(), run_order.end(), std::size_t{0});
  stable_counting_sort(run_order, contract_name_rank);
  stable_counting_sort(run_order, by_customer_name);

  ContractLayout layout;
  layout.contracts.group_of_row.assign(pivot.rows(), kNoGroup);
  layout.contracts.first_row.reserve(starts.size());
  layout.customers.group_of_row.assign(pivot.rows(), kNoGroup);
  const auto run_end = [&](std::size_t run) {
    return run + 1 < starts.size() ? starts[run + 1] : pivot.rows();
  };
  // The contracts in rank order, each with its place in the order; customers by first appearance.
  std::vector<std::size_t> placed_at(run_order.size() + 1, 0);
  std::vector<std::uint32_t> customer_number(customer_starts.size(), kNoGroup);
  for (std::size_t rank = 0; rank < run_order.size(); ++rank) {
    const std::size_t run = run_order[rank];
    const std::size_t begin = starts[run];
    layout.contracts.first_row.push_back(begin);
    placed_at[rank + 1] = placed_at[rank] + (run_end(run) - begin);
    std::uint32_t& customer = customer_number[customer_run[run]];
    if (customer == kNoGroup) {
      customer = static_cast<std::uint32_t>(layout.customers.first_row.size());
      layout.customers.first_row.push_back(begin);
    }
    layout.customers.group_of_row[begin] = customer;
  }
  // Every row once: a long pivot's contracts are laid out in parts side by side.
  layout.order.resize(pivot.rows());
  const std::size_t parts = pivot.rows() >= ROWS_WORTH_THREADS ? pool_threads() : 1;
  std::vector<Task> tasks;
  for (std::size_t part = 0; part < parts; ++part) {
    tasks.emplace_back([&, part] {
      const std::size_t last = run_order.size() * (part + 1) / parts;
      for (std::size_t rank = run_order.size() * part / parts; rank < last; ++rank) {
        const std::size_t run = run_order[rank];
        std::size_t at = placed_at[rank];
        for (std::size_t r = starts[run]; r < run_end(run); ++r) {
          layout.order[at++] = r;
          layout.contracts.group_of_row[r] = static_cast<std::uint32_t>(rank);
        }
      }
    });
  }
  run_side_by_side(tasks);
  return layout;
}

}  // namespace corvanta::detail
