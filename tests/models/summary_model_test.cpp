/*
 * Builds category summary models from small hand-made pivots and checks rows, texts, brushes and
 * custom roles. A category map says which code each contract has in each month, the pivot holds
 * the amounts, and build_category_summary_model joins the two for the visible months. The expected
 * model has one row per listed category that has something to show, then a net row. Several
 * amounts lie just around 0.01 or a rounding edge, so changing one can turn a case into a
 * different one.
 */
#include <gtest/gtest.h>

#include "models/font_cache.h"
#include "models/model_check.h"
#include "models/palette.h"
#include "models/pivot_fixture.h"
#include "models/roles.h"
#include "models/summary_builder.h"

namespace corvanta {
namespace {

using testing::answered;
using testing::brush;
using testing::labels;
using testing::make_pivot;
using testing::PivotRow;
using testing::row_texts;
using Strings = std::vector<std::string>;

const std::vector<MonthLabel> kMonths{"2024-01", "2024-02"};

// One reference of contract `ctid` of customer "1" changing by the given amounts.
PivotRow change(std::string ctid, std::vector<double> amounts, std::string ref = "r") {
  return {"1", "Acme", ctid, "Name", Value::text(ref), std::move(amounts)};
}

// Every contract of `codes` carries its code in every month of kMonths.
CategoryMap categories(const std::vector<std::pair<std::string, CategoryCode>>& codes) {
  CategoryMap map;
  for (const auto& [ctid, code] : codes) {
    for (const MonthLabel& month : kMonths) map.set({"1", ctid}, month, code);
  }
  return map;
}

TEST(SummaryModel, NothingToSumGivesHeadersOnly) {
  const CategoryMap map = categories({{"K1", 1}, {"K0", 0}});
  const Table no_rows = make_pivot(kMonths, {});
  // K1 stays under 0.01 in both months, and K0 has large amounts but code 0, so neither yields a
  // row. The cases below also cover a null pivot, no visible months and a pivot whose only month
  // has no code.
  const Table changes =
      make_pivot(kMonths, {change("K1", {0.004, -0.009}), change("K0", {50, 50})});
  const Table other_months = make_pivot({"2023-01"}, {change("K1", {50})});
  struct Case {
    const Table* diff;
    std::vector<MonthLabel> visible;
  };
  for (const Case& c : {Case{nullptr, kMonths}, Case{&no_rows, kMonths}, Case{&changes, {}},
                        Case{&changes, kMonths}, Case{&other_months, kMonths}}) {
    auto model = build_category_summary_model(map, c.diff, c.visible);
    EXPECT_EQ(model->rowCount(), 0);
    // The header must survive without rows: one label column plus one per visible month, so the
    // case with no visible months still has one column.
    EXPECT_EQ(model->columnCount(), static_cast<int>(c.visible.size()) + 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Category");
    testing::expect_passes_model_tester(*model);
  }
}

TEST(SummaryModel, RowsFollowTheCategoryTableAndSumPerContract) {
  const CategoryMap map = categories(
      {{"A", -3}, {"B", 100}, {"C", 11}, {"H", 11}, {"D", -21}, {"E", 1}, {"F", 1}, {"G", 7}});
  // Month 1 of code 1 is 100 - 40 = 60 and month 2 is 0.4 + 0.4 = 0.8, shown as 1. Each B line of
  // 0.006 is too small alone and counts only because lines are added per contract first.
  const Table diff = make_pivot(
      kMonths, {
                   change("A", {-10, 0}), change("B", {0.006, 0}, "r1"),
                   change("B", {0.006, 0}, "r2"),              // together 0.012
                   change("C", {5, 5}), change("H", {-5, 0}),  // cancels C in month 1
                   change("D", {-1234.5, 0}), change("E", {100, 0.4}), change("F", {-40, 0.4}),
                   change("G", {1000, 1000}),  // outside the table
               });
  auto model = build_category_summary_model(map, &diff, kMonths);
  testing::expect_passes_model_tester(*model);
  // Rows come in the category table's own order, not in numeric order: 100 stands before -21. Code
  // 7 has no row.
  EXPECT_EQ(labels(*model),
            (Strings{"1  \u2014  New Customer", "11  \u2014  New Customer (BCO)",
                     "100  \u2014  Accounting Driven", "-21  \u2014  Downgrade (decrease quantity)",
                     "-3  \u2014  Lost Customer, Involuntary", "Net MRR Change"}));
  EXPECT_EQ(row_texts(*model, 0), (Strings{labels(*model)[0], "60", "1"}));
  EXPECT_EQ(row_texts(*model, 1), (Strings{labels(*model)[1], "", "5"}));
  EXPECT_EQ(row_texts(*model, 2), (Strings{labels(*model)[2], "0", ""}));
  // The amount is -1234.5, a tie that rounds to the even neighbour, hence -1,234 and not -1,235.
  EXPECT_EQ(row_texts(*model, 3), (Strings{labels(*model)[3], "-1,234", ""}));
  // Month 1 adds 60 + 0 + 0.012 - 1234.5 - 10 = -1184.488. The 1000 of code 7 is left out, or the
  // net would be near -184. Month 2 is 0.8 + 5 = 5.8, shown as 6.
  EXPECT_EQ(row_texts(*model, 5), (Strings{"Net MRR Change", "-1,184", "6"}));

  // The cancelled cell is blank and uncoloured but still opens the drill-down.
  const QModelIndex cancelled = model->index(1, 1);
  EXPECT_FALSE(cancelled.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(cancelled.data(ROLE_CATEGORY_CODE).toInt(), 11);
  EXPECT_EQ(cancelled.data(ROLE_MONTH).toString(), "2024-01");
  EXPECT_EQ(brush(model->index(0, 2), Qt::ForegroundRole), BR_SUMMARY_POS_FG);  // 0.8 rounds to 1
  EXPECT_EQ(brush(model->index(2, 1), Qt::ForegroundRole), BR_SUMMARY_POS_FG);  // 0.012 shows 0
  EXPECT_EQ(brush(model->index(3, 1), Qt::ForegroundRole), BR_SUMMARY_NEG_FG);
}

TEST(SummaryModel, NetRowSumsUnroundedAmounts) {
  const CategoryMap map = categories({{"A", 1}, {"B", 2}});
  // Both month 1 amounts show as 0 on their own rows, yet the net is 0.8 and shows 1. Adding the
  // displayed figures would give 0.
  const Table diff = make_pivot(kMonths, {change("A", {0.4, 0.01}), change("B", {0.4, 0})});
  auto model = build_category_summary_model(map, &diff, {"2024-01", "2024-02", "2024-03"});
  EXPECT_EQ(row_texts(*model, 0), (Strings{"1  \u2014  New Customer", "0", "0", ""}));
  EXPECT_EQ(row_texts(*model, 2), (Strings{"Net MRR Change", "1", "0", ""}));
  EXPECT_EQ(brush(model->index(0, 1), Qt::ForegroundRole), BR_SUMMARY_POS_FG);
  // At exactly 0.01 the cell has a text but no colour, while the 0.4 beside it has both.
  EXPECT_FALSE(model->index(0, 2).data(Qt::ForegroundRole).isValid());  // exactly 0.01
  // A visible month the differences lack still answers code and month on category rows.
  EXPECT_EQ(model->index(1, 3).data(ROLE_CATEGORY_CODE).toInt(), 2);
}

TEST(SummaryModel, CellRoles) {
  const CategoryMap map = categories({{"A", -1}});
  const Table diff = make_pivot(kMonths, {change("A", {-0.3, 0})});
  auto model = build_category_summary_model(map, &diff, kMonths);
  const std::vector<int> custom{ROLE_CATEGORY_CODE, ROLE_MONTH, ROLE_CUSTOMER_ID,
                                ROLE_IS_CATEGORY_CELL};
  const QModelIndex label = model->index(0, 0);
  EXPECT_TRUE(answered(label, custom).empty());
  EXPECT_TRUE(
      answered(label, {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole, Qt::TextAlignmentRole})
          .empty());
  const QModelIndex month = model->index(0, 1);
  // The sign outlives the rounding: -0.3 shows as -0 and takes the negative colour, which tells it
  // from a small gain.
  EXPECT_EQ(testing::text(month), "-0");
  EXPECT_EQ(brush(month, Qt::ForegroundRole), BR_SUMMARY_NEG_FG);
  EXPECT_EQ(month.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  // Customer and category-cell roles stay unanswered because a summary cell stands for a whole
  // category and not for one contract.
  EXPECT_EQ(answered(month, custom), (std::vector<int>{ROLE_CATEGORY_CODE, ROLE_MONTH}));
  EXPECT_FALSE(month.data(Qt::FontRole).isValid());
  EXPECT_FALSE(month.data(Qt::BackgroundRole).isValid());

  for (int col : {0, 1, 2}) {
    const QModelIndex net = model->index(1, col);
    // The net row belongs to no single category, so even its month cells answer none of the custom
    // roles.
    EXPECT_TRUE(answered(net, custom).empty());
    EXPECT_EQ(brush(net, Qt::BackgroundRole), BR_SUMMARY_TOTAL_BG);
    EXPECT_EQ(net.data(Qt::FontRole).value<QFont>(), _qfont(true, false));
  }
  EXPECT_FALSE(model->index(1, 0).data(Qt::TextAlignmentRole).isValid());
  EXPECT_EQ(model->index(1, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
}

TEST(SummaryModel, OnlyCodesOutsideTheTableLeaveABlankNetRow) {
  const CategoryMap map = categories({{"A", 7}});
  const Table diff = make_pivot(kMonths, {change("A", {50, 50})});
  auto model = build_category_summary_model(map, &diff, kMonths);
  EXPECT_EQ(labels(*model), (Strings{"Net MRR Change"}));
  // Unlike code 0, which gives no rows at all, a non-zero code outside the table still brings up
  // the net row. Its 50 is not summed, so the cells stay blank.
  EXPECT_EQ(row_texts(*model, 0), (Strings{"Net MRR Change", "", ""}));
}

}  // namespace
}  // namespace corvanta
