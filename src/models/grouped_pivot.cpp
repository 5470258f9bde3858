#include "models/grouped_pivot.h"

#include <limits>
#include <utility>

#include "core/task_pool.h"

namespace corvanta::detail {
namespace {

void group_rows_of(GroupedPivot& g, ContractLayout layout) {
  // A customer first appears with its first contract, so the layout groups the contracts'
  // first rows into the customers, in order of first appearance too.
  g.order = std::move(layout.order);
  g.contracts = std::move(layout.contracts);
  g.customers = std::move(layout.customers);

  g.customer_of_contract.resize(g.contracts.count());
  for (std::uint32_t c = 0; c < g.contracts.count(); ++c)
    g.customer_of_contract[c] = g.customers.group_of_row[g.contracts.first_row[c]];
  // Contract groups are numbered by first appearance, so each customer's list is in that order.
  g.contracts_of_customer = RowLists(g.customer_of_contract, g.customers.count());
  std::vector<std::uint32_t> contract_of_sorted_row(g.order.size());
  for (std::size_t i = 0; i < g.order.size(); ++i)
    contract_of_sorted_row[i] = g.contracts.group_of_row[g.order[i]];
  g.rows_of_contract = RowLists(contract_of_sorted_row, g.contracts.count());
  for (std::size_t& item : g.rows_of_contract.items) item = g.order[item];
}

// Sums of the figures per group: `width` per group, each summed over the group's items in item
// order.
class GroupSums {
 public:
  GroupSums(std::size_t groups, std::size_t width) : width_(width), sums_(groups * width) {}
  void add(std::uint32_t group, std::size_t figure, double value) {
    sums_[group * width_ + figure].add(value);
  }
  // Figure `figure` of every group, from its sums by group.
  void set(std::size_t figure, const std::vector<CompensatedSum>& by_group) {
    for (std::size_t group = 0; group < by_group.size(); ++group)
      sums_[group * width_ + figure] = by_group[group];
  }
  // The sums as `months` figures per group and the highlight (the last figure) apart.
  [[nodiscard]] FigureBlock months(std::size_t months, std::vector<double>& highlight) const {
    const std::size_t groups = width_ == 0 ? 0 : sums_.size() / width_;
    auto out = std::make_shared<std::vector<double>>(groups * months);
    highlight.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
      for (std::size_t m = 0; m < months; ++m)
        (*out)[g * months + m] = sums_[g * width_ + m].value();
      highlight[g] = sums_[g * width_ + months].value();
    }
    return out;
  }

 private:
  std::size_t width_;
  std::vector<CompensatedSum> sums_;
};

void sum_figures(GroupedPivot& g, const Table& pivot, const RowSet& rows,
                 std::optional<std::size_t> highlight_col,
                 const std::vector<MonthLabel>& visible_months) {
  const std::size_t months = visible_months.size();
  const std::size_t width = months + 1;  // the visible months, then the highlight
  for (const MonthLabel& month : visible_months) g.month_cols.push_back(pivot.find(month));

  // Row by row: a contract's rows lie together, so each run of rows adds into one contract's
  // sums, and every sum adds its rows in row order. A month the pivot lacks adds nothing: its
  // sums stay 0, as a column of zeros would leave them.
  std::vector<const Cells*> columns;
  std::vector<std::size_t> figures;
  for (std::size_t m = 0; m < width; ++m) {
    const std::optional<std::size_t> col = m < months ? g.month_cols[m] : highlight_col;
    if (!col) continue;
    columns.push_back(&pivot.column(*col));
    figures.push_back(m);
  }
  // One figure per task, each into sums of its own: a large pivot's months are summed side by
  // side without two threads writing one cache line.
  std::vector<std::vector<CompensatedSum>> by_figure(columns.size());
  std::vector<Task> tasks;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    tasks.emplace_back([&, k] {
      std::vector<CompensatedSum> sums(g.contracts.count());
      const Cells& column = *columns[k];
      rows.for_each(
          [&](std::size_t r) { sums[g.contracts.group_of_row[r]].add(column[r].to_double()); });
      by_figure[k] = std::move(sums);
    });
  }
  run_side_by_side_if_large(rows.size(), tasks);
  GroupSums per_contract(g.contracts.count(), width);
  for (std::size_t k = 0; k < columns.size(); ++k) per_contract.set(figures[k], by_figure[k]);
  g.highlight.assign(pivot.rows(), 0.0);
  if (highlight_col) {
    const Cells& column = pivot.column(*highlight_col);
    rows.for_each([&](std::size_t r) { g.highlight[r] = column[r].to_double(); });
  }
  g.contract_totals = per_contract.months(months, g.contract_highlight);

  GroupSums per_customer(g.customers.count(), width);
  for (std::size_t c = 0; c < g.contracts.count(); ++c) {
    const std::uint32_t customer = g.customer_of_contract[c];
    const double* from = g.contract_totals->data() + c * months;
    for (std::size_t m = 0; m < months; ++m) per_customer.add(customer, m, from[m]);
    per_customer.add(customer, months, g.contract_highlight[c]);
  }
  g.customer_totals = per_customer.months(months, g.customer_highlight);

  GroupSums grand(1, width);
  for (std::size_t c = 0; c < g.customers.count(); ++c) {
    const double* from = g.customer_totals->data() + c * months;
    for (std::size_t m = 0; m < months; ++m) grand.add(0, m, from[m]);
    grand.add(0, months, g.customer_highlight[c]);
  }
  std::vector<double> unused;
  g.grand_totals = grand.months(months, unused);
}

}  // namespace

RowLists::RowLists(const std::vector<std::uint32_t>& group_of_item, std::size_t group_count)
    : start(group_count + 1, 0), items(group_of_item.size()) {
  for (std::uint32_t group : group_of_item) ++start[group + 1];
  for (std::size_t g = 0; g < group_count; ++g) start[g + 1] += start[g];
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < group_of_item.size(); ++i) items[next[group_of_item[i]]++] = i;
}

GroupedPivot group_pivot(const Table& pivot, ContractLayout layout, const RowSet& rows,
                         std::optional<std::size_t> highlight_col,
                         const std::vector<MonthLabel>& visible_months) {
  GroupedPivot g;
  g.month_count = visible_months.size();
  group_rows_of(g, std::move(layout));
  sum_figures(g, pivot, rows, highlight_col, visible_months);
  return g;
}

// The stable order of a part of the rows is the whole order without the others, and groups keep
// their keys, so only the numbering by first appearance is done again.
ContractLayout restrict_layout(const ContractLayout& all, std::size_t row_count,
                               std::span<const std::size_t> rows) {
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<char> listed(row_count, 0);
  for (std::size_t r : rows) listed[r] = 1;
  ContractLayout part;
  part.order.reserve(rows.size());
  part.contracts.group_of_row.assign(row_count, kNone);
  part.customers.group_of_row.assign(row_count, kNone);
  std::vector<std::uint32_t> contract_number(all.contracts.count(), kNone);
  std::vector<std::uint32_t> customer_number(all.customers.count(), kNone);
  for (std::size_t r : all.order) {
    if (!listed[r]) continue;
    part.order.push_back(r);
    const std::uint32_t contract = all.contracts.group_of_row[r];
    std::uint32_t& number = contract_number[contract];
    if (number == kNone) {
      number = static_cast<std::uint32_t>(part.contracts.first_row.size());
      part.contracts.first_row.push_back(r);
      const std::uint32_t customer = all.customers.group_of_row[all.contracts.first_row[contract]];
      std::uint32_t& customer_part = customer_number[customer];
      if (customer_part == kNone) {
        customer_part = static_cast<std::uint32_t>(part.customers.first_row.size());
        part.customers.first_row.push_back(r);
      }
      part.customers.group_of_row[r] = customer_part;
    }
    part.contracts.group_of_row[r] = number;
  }
  return part;
}

}  // namespace corvanta::detail
