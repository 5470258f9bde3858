#include "models/grouped_pivot.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/task_pool.h"
#include "pivot_fixture.h"

namespace corvanta::detail {
namespace {

// `prefix` and the number (a helper: GCC 12 warns falsely on a literal plus a temporary).
std::string numbered(std::string_view prefix, long n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

// A pivot long enough for the months to be summed side by side, with amounts whose sums depend
// on the order they are added in (large and tiny together), and contracts spread over the rows.
Table long_pivot(std::size_t rows, const std::vector<MonthLabel>& months) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> customer(0, 399);
  std::uniform_int_distribution<int> contract(0, 4);
  std::uniform_real_distribution<double> amount(-1000.0, 1000.0);
  std::vector<testing::PivotRow> lines;
  for (std::size_t r = 0; r < rows; ++r) {
    const int c = customer(random);
    testing::PivotRow line{numbered("C", c),
                           numbered("Customer ", c % 50),
                           numbered("K", contract(random)),
                           "Contract",
                           Value::integer(static_cast<std::int64_t>(r)),
                           {}};
    for (std::size_t m = 0; m < months.size(); ++m) {
      const double a = amount(random);
      line.amounts.push_back(r % 97 == 0 ? a * 1e12 : a * 1e-3);
    }
    lines.push_back(std::move(line));
  }
  return testing::make_pivot(months, lines);
}

// Every sum of the grouping against one pass over the rows in row order.
void expect_plain_sums(const Table& pivot, const GroupedPivot& g, const std::vector<bool>& shown,
                       const std::vector<MonthLabel>& months) {
  const std::size_t width = months.size();
  std::vector<CompensatedSum> contract(g.contracts.count() * width);
  std::vector<CompensatedSum> highlight(g.contracts.count());
  const Cells& highlight_cells = pivot.column(months.back());
  for (std::size_t r = 0; r < pivot.rows(); ++r) {
    if (!shown[r]) continue;
    const std::uint32_t k = g.contracts.group_of_row[r];
    for (std::size_t m = 0; m < width; ++m) {
      contract[k * width + m].add(pivot.column(months[m])[r].to_double());
    }
    highlight[k].add(highlight_cells[r].to_double());
  }
  for (std::size_t k = 0; k < g.contracts.count(); ++k) {
    for (std::size_t m = 0; m < width; ++m) {
      ASSERT_EQ((*g.contract_totals)[k * width + m], contract[k * width + m].value())
          << "contract " << k << " month " << m;
    }
    ASSERT_EQ(g.contract_highlight[k], highlight[k].value()) << "contract " << k;
  }
}

TEST(GroupPivot, LongPivotsSumEveryMonthAsOnePassInRowOrderDoes) {
  const std::vector<MonthLabel> months{"2024-01", "2024-02", "2024-03", "2024-04"};
  const Table pivot = long_pivot(ROWS_WORTH_THREADS + 3001, months);
  const std::size_t highlight = *pivot.find(months.back());

  const GroupedPivot all =
      group_pivot(pivot, contract_layout(pivot), RowSet(pivot.rows(), {}, true), highlight, months);
  expect_plain_sums(pivot, all, std::vector<bool>(pivot.rows(), true), months);

  // Every third row alone, as the active rows of a view are listed.
  std::vector<std::size_t> listed;
  std::vector<bool> shown(pivot.rows(), false);
  for (std::size_t r = 0; r < pivot.rows(); r += 3) {
    listed.push_back(r);
    shown[r] = true;
  }
  const GroupedPivot part =
      group_pivot(pivot, restrict_layout(contract_layout(pivot), pivot.rows(), listed),
                  RowSet(pivot.rows(), listed, false), highlight, months);
  expect_plain_sums(pivot, part, shown, months);
}

}  // namespace
}  // namespace corvanta::detail
