// The ledger and contract trees make a customer's contracts and a contract's lines only when a
// view first asks for them, and a tree can be built from a pivot's active rows without copying
// them. Whatever the order in which the rows are opened, and whichever way the tree was built,
// the model must answer exactly the same.

#include <gtest/gtest.h>

#include <QBrush>
#include <QModelIndex>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/definitions.h"
#include "models/model_check.h"
#include "models/pivot_fixture.h"
#include "models/roles.h"
#include "models/tree_builder.h"

namespace corvanta {
namespace {

using testing::make_pivot;
using testing::PivotRow;

const std::vector<MonthLabel> kMonths{"2024-01", "2024-02", "2024-03", "2024-04", "2024-05"};
const std::vector<int> kRoles{Qt::DisplayRole,
                              Qt::FontRole,
                              Qt::ForegroundRole,
                              Qt::BackgroundRole,
                              Qt::ToolTipRole,
                              Qt::TextAlignmentRole,
                              ROLE_CUSTOMER_ID,
                              ROLE_CONTRACT_ID,
                              ROLE_MONTH,
                              ROLE_IS_CATEGORY_CELL,
                              ROLE_CATEGORY_CODE,
                              ROLE_REF_NO,
                              ROLE_IS_UNASSIGNED_REF,
                              ROLE_ASSIGNED_CONTRACT_ID,
                              ROLE_CAN_CLEAR};

std::string numbered(const char* prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

// Rows ascending by their keys, as a month pivot's are; some lines without a contract.
Table random_pivot(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> amount(-3, 3);
  std::vector<PivotRow> rows;
  for (int customer = 0; customer < 6; ++customer) {
    for (int contract = 0; contract < 3; ++contract) {
      const int lines = 1 + static_cast<int>(random() % 4);
      const std::string ctid =
          contract == 2 ? std::string(SENTINEL_UNCATEGORIZED) : numbered("K", contract);
      for (int line = 0; line < lines; ++line) {
        std::vector<double> amounts;
        for (std::size_t m = 0; m < kMonths.size(); ++m) amounts.push_back(amount(random) * 10.0);
        rows.push_back({numbered("C", customer), numbered("Name ", customer % 4), ctid,
                        numbered("Contract ", contract), Value::text(numbered("R-", line)),
                        std::move(amounts)});
      }
    }
  }
  return make_pivot(kMonths, rows);
}

// Every answer of the cell at `path` (row numbers from the top), keyed by path, column and role.
using Answers = std::map<std::tuple<std::vector<int>, int, int>, QVariant>;

void record(const QAbstractItemModel& model, const QModelIndex& index, const std::vector<int>& path,
            Answers& out) {
  for (int col = 0; col < model.columnCount(); ++col) {
    const QModelIndex cell = index.siblingAtColumn(col);
    for (int role : kRoles) out[{path, col, role}] = cell.data(role);
  }
}

// Depth first, children in order.
void walk_in_order(const QAbstractItemModel& model, const QModelIndex& parent,
                   std::vector<int> path, Answers& out) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex child = model.index(row, 0, parent);
    path.push_back(row);
    record(model, child, path, out);
    walk_in_order(model, child, path, out);
    path.pop_back();
  }
}

// Children last to first, each counted before and after it is opened, and every row reached from
// another column than the first.
void walk_backwards(const QAbstractItemModel& model, const QModelIndex& parent,
                    std::vector<int> path, Answers& out) {
  const int rows = model.rowCount(parent);
  for (int row = rows - 1; row >= 0; --row) {
    const QModelIndex child = model.index(row, 1, parent);
    const int before = model.rowCount(child);
    path.push_back(row);
    walk_backwards(model, child, path, out);
    EXPECT_EQ(model.rowCount(child), before);
    record(model, child, path, out);
    path.pop_back();
  }
  EXPECT_EQ(model.rowCount(parent), rows);
}

TEST(DeferredLines, AnswersDoNotDependOnTheOrderRowsAreOpened) {
  CategoryMap categories;
  categories.assign({"C1", "K0"}, {{"2024-02", 1}, {"2024-03", -25}});
  const OverrideKeySet manual{{"C1", "K0", "2024-03"}};
  const AssignmentKeySet assigned{{"R-0", "C2"}, {"R-1", "C4"}};
  const DiscrepancyColors tint{{"C3", QColor(1, 2, 3)}};
  std::vector<TreeOptions> all_options(4);
  all_options[1].is_ledger = true;
  all_options[1].assigned_refs = &assigned;
  all_options[2] = all_options[1];
  all_options[2].category_map = &categories;
  all_options[2].manual_keys = &manual;
  all_options[2].reference_totals = &tint;
  all_options[3] = all_options[2];
  all_options[3].is_diff_view = true;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const Table pivot = random_pivot(seed);
    for (const TreeOptions& options : all_options) {
      auto first = build_qt_model(pivot, "2024-03", kMonths, options);
      auto second = build_qt_model(pivot, "2024-03", kMonths, options);
      Answers in_order;
      Answers backwards;
      walk_in_order(*first, {}, {}, in_order);
      walk_backwards(*second, {}, {}, backwards);
      EXPECT_EQ(in_order.size(), backwards.size());
      EXPECT_TRUE(in_order == backwards) << "seed " << seed;
      testing::expect_passes_model_tester(*second);
    }
  }
}

// Lines that are never opened cost nothing but their count, and the model still gives them all.
TEST(DeferredLines, UnopenedContractsCountTheirLines) {
  const Table pivot = random_pivot(3);
  auto model = build_qt_model(pivot, "2024-03", kMonths);
  int lines = 0;
  for (int c = 0; c < model->rowCount() - 1; ++c) {
    const QModelIndex customer = model->index(c, 0);
    for (int k = 0; k < model->rowCount(customer); ++k) {
      lines += model->rowCount(model->index(k, 0, customer));
    }
  }
  EXPECT_EQ(lines, static_cast<int>(pivot.rows()));
}

// What the window's active-row filter hands the tree builder: the key columns and the visible
// months present, only the listed rows.
Table filtered(const Table& pivot, const std::vector<MonthLabel>& visible,
               const std::vector<std::size_t>& rows) {
  std::vector<std::size_t> cols{0, 1, 2, 3, 4};
  for (const MonthLabel& month : visible) {
    if (auto col = pivot.find(month)) cols.push_back(*col);
  }
  return pivot.select_columns(cols).take_rows(rows);
}

TEST(TreeOfRows, AnswersAsTheTreeOfTheFilteredTable) {
  CategoryMap categories;
  categories.assign({"C2", "K1"}, {{"2024-02", 2}, {"2024-03", -2}});
  const DiscrepancyColors tint{{"C1", QColor(9, 8, 7)}};
  std::vector<TreeOptions> all_options(3);
  all_options[1].is_ledger = true;
  all_options[1].category_map = &categories;
  all_options[1].reference_totals = &tint;
  all_options[2] = all_options[1];
  all_options[2].is_diff_view = true;
  const std::vector<std::vector<MonthLabel>> visibles{
      {"2024-02", "2024-03", "2024-04"}, {"2024-03", "2030-01"}, {"2030-01"}, {}};
  const std::vector<MonthLabel> highlights{"2024-03", "2024-05", "2030-01"};
  std::mt19937 random(17);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const Table pivot = random_pivot(seed);
    PivotLayoutCache layouts;
    for (int pick = 0; pick < 3; ++pick) {
      std::vector<std::size_t> rows;
      for (std::size_t r = 0; r < pivot.rows(); ++r) {
        if (pick == 1 || random() % 3 != 0) rows.push_back(r);
      }
      if (pick == 2) rows.clear();
      for (const auto& visible : visibles) {
        for (const MonthLabel& highlight : highlights) {
          for (const TreeOptions& options : all_options) {
            auto plain = build_qt_model(filtered(pivot, visible, rows), highlight, visible, options);
            auto direct = make_tree_model(prepare_tree_of_rows(
                pivot, layouts.layout_of(pivot).get(), rows, highlight, visible, options));
            Answers expected;
            Answers got;
            walk_in_order(*plain, {}, {}, expected);
            walk_in_order(*direct, {}, {}, got);
            EXPECT_EQ(plain->columnCount(), direct->columnCount());
            EXPECT_TRUE(expected == got) << "seed " << seed << " pick " << pick;
          }
        }
      }
    }
  }
}

// The cache knows a pivot by its key columns: the same table again reuses the layout, a table
// that was changed or replaced gets a new one.
TEST(TreeOfRows, LayoutCacheFollowsThePivot) {
  Table pivot = random_pivot(2);
  PivotLayoutCache layouts;
  const auto first = layouts.layout_of(pivot);
  EXPECT_EQ(layouts.layout_of(pivot), first);
  const Table copy = pivot;
  EXPECT_EQ(layouts.layout_of(copy), first) << "a copy shares the key columns";
  pivot.mutable_column(1)[0] = Value::text("Zulu");
  EXPECT_NE(layouts.layout_of(pivot), first);
  const Table other = random_pivot(3);
  EXPECT_NE(layouts.layout_of(other), layouts.layout_of(pivot));
}

}  // namespace
}  // namespace corvanta
