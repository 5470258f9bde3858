#include "export/grouped_outline.h"

#include <limits>

#include "table/ops.h"

namespace corvanta {
namespace {

constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractName = 3;
constexpr std::size_t kCustomerKeys[] = {0, 1};
constexpr std::size_t kContractKeys[] = {0, 1, 2, 3};
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Stable order of `rows` (positions into it) by customer name, then contract name: the table
// layer's ranked sort over the two columns gathered at those rows.
std::vector<std::size_t> name_order(const Table& df, std::span<const std::size_t> rows) {
  Table names;
  for (std::size_t c : {kCustomerName, kContractName}) {
    const Cells& column = df.column(c);
    Cells gathered;
    gathered.reserve(rows.size());
    for (std::size_t r : rows) gathered.push_back(column[r]);
    names.add_column(df.name(c), std::move(gathered));
  }
  const std::size_t keys[] = {0, 1};
  return stable_sort_order(names, keys);
}

// The positions in `rows` where a run of equal contract keys starts, or false when the runs do
// not ascend strictly or a key is not a text. Texts are interned, so equal texts share a handle,
// and for texts same_key and compare_keys agree on what is equal.
bool contract_runs(const Table& df, std::span<const std::size_t> rows,
                   std::vector<std::size_t>& starts) {
  const Cells* keys[4];
  for (std::size_t k = 0; k < 4; ++k) keys[k] = &df.column(kContractKeys[k]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bool same = i > 0;
    for (const Cells* column : keys) {
      const Value& cell = (*column)[rows[i]];
      if (!cell.is_text()) return false;
      same = same && cell.text_handle() == (*column)[rows[i - 1]].text_handle();
    }
    if (same) continue;
    if (i > 0 && compare_rows(df, kContractKeys, rows[i - 1], rows[i]) >= 0) return false;
    starts.push_back(i);
  }
  return true;
}

// Each contract is one run, and a customer's runs follow one another. Sorting the runs by their
// names sorts the rows (a run's rows share their names and lie together), so a customer's rows in
// sheet order are its rows in sorted order.
GroupedOutline outline_of_runs(const Table& df, std::span<const std::size_t> rows,
                               const std::vector<std::size_t>& starts) {
  const std::size_t runs = starts.size();
  const auto run_end = [&](std::size_t run) {
    return run + 1 < runs ? starts[run + 1] : rows.size();
  };
  // The customer of every run, numbered in table order.
  const Cells& ids = df.column(0);
  const Cells& names = df.column(kCustomerName);
  std::vector<std::uint32_t> customer_of_run(runs);
  std::uint32_t customers = 0;
  for (std::size_t run = 0; run < runs; ++run) {
    const std::size_t r = rows[starts[run]];
    const bool same = run > 0 && ids[rows[starts[run - 1]]].text_handle() == ids[r].text_handle() &&
                      names[rows[starts[run - 1]]].text_handle() == names[r].text_handle();
    if (!same) ++customers;
    customer_of_run[run] = customers - 1;
  }

  std::vector<std::size_t> first_rows(runs);
  for (std::size_t run = 0; run < runs; ++run) first_rows[run] = rows[starts[run]];
  const std::vector<std::size_t> sorted_runs = name_order(df, first_rows);

  // Customers by first appearance among the sorted runs, each with its runs in that order.
  std::vector<std::uint32_t> number(customers, kNone);
  std::vector<std::size_t> run_count;
  for (std::size_t run : sorted_runs) {
    std::uint32_t& n = number[customer_of_run[run]];
    if (n == kNone) {
      n = static_cast<std::uint32_t>(run_count.size());
      run_count.push_back(0);
    }
    ++run_count[n];
  }
  GroupedOutline outline;
  outline.customer_contracts.assign(run_count.size() + 1, 0);
  for (std::size_t c = 0; c < run_count.size(); ++c) {
    outline.customer_contracts[c + 1] = outline.customer_contracts[c] + run_count[c];
  }
  std::vector<std::size_t> next(outline.customer_contracts.begin(),
                                outline.customer_contracts.end() - 1);
  std::vector<std::size_t> run_at(runs);
  for (std::size_t run : sorted_runs) run_at[next[number[customer_of_run[run]]]++] = run;

  outline.detail_rows.reserve(rows.size());
  outline.contracts.reserve(runs);
  for (std::size_t run : run_at) {
    GroupedOutline::Contract contract;
    contract.begin = outline.detail_rows.size();
    for (std::size_t i = starts[run]; i < run_end(run); ++i) outline.detail_rows.push_back(rows[i]);
    contract.end = outline.detail_rows.size();
    outline.contracts.push_back(contract);
  }
  return outline;
}

// Any rows: sorted, then grouped by hashing their keys.
GroupedOutline outline_by_sorting(const Table& df, std::span<const std::size_t> rows) {
  std::vector<std::size_t> order;
  order.reserve(rows.size());
  for (std::size_t i : name_order(df, rows)) order.push_back(rows[i]);
  const Groups customers = group_rows(df, kCustomerKeys, GroupOrder::FirstAppearance, order);
  const Groups contracts = group_rows(df, kContractKeys, GroupOrder::FirstAppearance, order);

  std::vector<std::vector<std::size_t>> customer_rows(customers.count());
  std::vector<std::vector<std::uint32_t>> customer_contracts(customers.count());
  std::vector<std::vector<std::size_t>> contract_rows(contracts.count());
  for (std::size_t r : order) {
    const std::uint32_t customer = customers.group_of_row[r];
    const std::uint32_t contract = contracts.group_of_row[r];
    customer_rows[customer].push_back(r);
    if (contract_rows[contract].empty()) customer_contracts[customer].push_back(contract);
    contract_rows[contract].push_back(r);
  }

  GroupedOutline outline;
  outline.detail_rows.reserve(rows.size());
  outline.contracts.reserve(contracts.count());
  outline.customer_contracts.push_back(0);
  bool sorted_is_sheet_order = true;
  for (std::size_t customer = 0; customer < customers.count(); ++customer) {
    const std::size_t first = outline.detail_rows.size();
    for (std::uint32_t contract : customer_contracts[customer]) {
      GroupedOutline::Contract span;
      span.begin = outline.detail_rows.size();
      const std::vector<std::size_t>& members = contract_rows[contract];
      outline.detail_rows.insert(outline.detail_rows.end(), members.begin(), members.end());
      span.end = outline.detail_rows.size();
      outline.contracts.push_back(span);
    }
    outline.customer_contracts.push_back(outline.contracts.size());
    sorted_is_sheet_order =
        sorted_is_sheet_order &&
        std::equal(customer_rows[customer].begin(), customer_rows[customer].end(),
                   outline.detail_rows.begin() + static_cast<std::ptrdiff_t>(first));
  }
  if (!sorted_is_sheet_order) {
    outline.sorted_customer_rows.reserve(rows.size());
    for (const std::vector<std::size_t>& members : customer_rows) {
      outline.sorted_customer_rows.insert(outline.sorted_customer_rows.end(), members.begin(),
                                          members.end());
    }
  }
  return outline;
}

}  // namespace

GroupedOutline group_outline(const Table& df, std::span<const std::size_t> rows) {
  std::vector<std::size_t> starts;
  if (contract_runs(df, rows, starts)) return outline_of_runs(df, rows, starts);
  return outline_by_sorting(df, rows);
}

}  // namespace corvanta
