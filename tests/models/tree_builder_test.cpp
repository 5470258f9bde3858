/*
 * Builds customer, contract and line trees from small pivots and checks their shape, sums, texts
 * and styling. Each test fills a pivot, sets the options for a contract tree, a ledger tree or a
 * diff view, calls build_qt_model and walks the result by row and parent. Ledger trees given a
 * category map put a category row before each contract, which shifts the contract's row index
 * under its customer. The options hold plain pointers to maps and key sets, so those are locals
 * that live through the build.
 */
#include "models/tree_builder.h"

#include <gtest/gtest.h>

#include <memory>

#include "models/font_cache.h"
#include "models/model_check.h"
#include "models/palette.h"
#include "models/pivot_fixture.h"
#include "models/roles.h"

namespace corvanta {
namespace {

using testing::answered;
using testing::brush;
using testing::cell;
using testing::labels;
using testing::make_pivot;
using testing::PivotRow;
using testing::row_texts;
using testing::text;
using Strings = std::vector<std::string>;

const std::vector<MonthLabel> kMonths{"2024-01", "2024-02", "2024-03"};
// The category cell test expects its answered roles in this same order, so keep the two lists in
// step when adding a role.
const std::vector<int> kCustomRoles{
    ROLE_CUSTOMER_ID,       ROLE_CONTRACT_ID,          ROLE_MONTH,
    ROLE_IS_CATEGORY_CELL,  ROLE_CATEGORY_CODE,        ROLE_REF_NO,
    ROLE_IS_UNASSIGNED_REF, ROLE_ASSIGNED_CONTRACT_ID, ROLE_CAN_CLEAR};
// The background role is left out on purpose: customer and contract rows may be tinted, so the
// tests check it separately.
const std::vector<int> kStyleRoles{Qt::FontRole, Qt::ForegroundRole, Qt::ToolTipRole,
                                   Qt::TextAlignmentRole};

PivotRow row(std::string cid, std::string cname, std::string ctid, std::string ctname, Value detail,
             std::vector<double> amounts) {
  return {std::move(cid),    std::move(cname), std::move(ctid),
          std::move(ctname), detail,           std::move(amounts)};
}

// Ledger mode shows in the line labels, which start with "Ref" and not "Line", and it is needed
// for category rows and customer tints.
TreeOptions ledger() {
  TreeOptions options;
  options.is_ledger = true;
  return options;
}

// Starts from the ledger options because the diff view is tested here as a ledger tree with hiding
// added.
TreeOptions diff_view() {
  TreeOptions options = ledger();
  options.is_diff_view = true;
  return options;
}

TEST(TreeBuilder, EmptyPivotGivesHeadersOnly) {
  const Table no_rows = make_pivot(kMonths, {});
  const Table no_columns;
  // A table with no columns at all counts as empty just like one with columns and no rows. Neither
  // even gets a Total row.
  for (const Table* pivot : {&no_rows, &no_columns}) {
    auto model = build_qt_model(*pivot, "2024-01", kMonths, ledger());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "2024-03");
    testing::expect_passes_model_tester(*model);
  }
}

TEST(TreeBuilder, PivotWithRowsButTooFewColumnsFails) {
  Table t;
  t.add_column("customer_id", {Value::text("1")});
  t.add_column("customer_name", {Value::text("A")});
  // Two columns with a row in them are not taken for an empty pivot: the missing columns raise an
  // error and no partial tree comes back.
  EXPECT_THROW((void)build_qt_model(t, "2024-01", kMonths), TableError);
}

// Customers by name (character code), then contracts by name, lines in pivot order.
TEST(TreeBuilder, ContractTreeShapeAndOrder) {
  // Beta's contracts and lines are given out of name order, with C3 split around C4, so grouping
  // and sorting both have to work. Value::real(7.0) checks that a real detail keeps its decimal in
  // the label.
  const Table pivot =
      make_pivot(kMonths, {
                              row("10", "Zeta", "C1", "Main", Value::integer(1), {1, 2, 3}),
                              row("20", "alpha", "C2", "Svc", Value::integer(2), {0, 0, 4}),
                              row("30", "Beta", "C3", "Hosting", Value::integer(5), {1, 0, 0}),
                              row("30", "Beta", "C4", "Apps", Value::real(7.0), {0, 1, 0}),
                              row("30", "Beta", "C3", "Hosting", Value::integer(3), {2, 0, 0}),
                          });
  const CategoryMap categories;  // ignored by contract trees
  TreeOptions options;
  options.category_map = &categories;
  auto model = build_qt_model(pivot, "2024-01", kMonths, options);
  testing::expect_passes_model_tester(*model);

  // By character code capitals come before small letters, so "alpha" follows "Zeta".
  EXPECT_EQ(labels(*model), (Strings{"30 - Beta", "10 - Zeta", "20 - alpha", "Total"}));
  const QModelIndex beta = model->index(0, 0);
  EXPECT_EQ(labels(*model, beta), (Strings{"C4 - Apps", "C3 - Hosting"}));
  EXPECT_EQ(labels(*model, model->index(0, 0, beta)), (Strings{"Line 7.0"}));
  // Lines are not sorted: 5 stays before 3 because the pivot has them that way round.
  EXPECT_EQ(labels(*model, model->index(1, 0, beta)), (Strings{"Line 5", "Line 3"}));
  EXPECT_EQ(row_texts(*model, 0), (Strings{"30 - Beta", "3.00", "1.00", ""}));
  EXPECT_EQ(row_texts(*model, 1, beta), (Strings{"C3 - Hosting", "3.00", "", ""}));
  // Month 1 is 1 + 0 + 1 + 0 + 2 = 4, with both C3 lines counted.
  EXPECT_EQ(row_texts(*model, 3), (Strings{"Total", "4.00", "3.00", "7.00"}));

  // Contract lines are never interactive.
  const QModelIndex line = cell(*model, 0, 0, model->index(1, 0, beta));
  EXPECT_TRUE(answered(line, kCustomRoles).empty());
  EXPECT_TRUE(answered(line, kStyleRoles).empty());
}

TEST(TreeBuilder, CustomersAreGroupedByIdAndName) {
  // The amounts are powers of two, so each set of rows has its own sum and a lost or doubled row
  // shows up in the totals.
  const Table pivot =
      make_pivot({"2024-01"}, {
                                  row("2", "Acme", "K1", "A plan", Value::text("r1"), {1}),
                                  row("1", "Acme", "K2", "B plan", Value::text("r2"), {2}),
                                  row("1", "Acme", "K3", "0 plan", Value::text("r3"), {4}),
                                  row("5", "Old", "K5", "x", Value::text("r4"), {8}),
                                  row("5", "New", "K6", "y", Value::text("r5"), {16}),
                              });
  auto model = build_qt_model(pivot, "2024-01", {"2024-01"});
  // Two ids may share a name and one id may have two names; each pair is its own customer. Equal
  // names are ordered by id, so 1 comes before 2 although the pivot lists 2 first.
  EXPECT_EQ(labels(*model), (Strings{"1 - Acme", "2 - Acme", "5 - New", "5 - Old", "Total"}));
  EXPECT_EQ(labels(*model, model->index(0, 0)), (Strings{"K3 - 0 plan", "K2 - B plan"}));
  // Only K2 and K3 belong to the pair 1 and Acme: 2 + 4 = 6.
  EXPECT_EQ(row_texts(*model, 0), (Strings{"1 - Acme", "6.00"}));
  EXPECT_EQ(row_texts(*model, 4), (Strings{"Total", "31.00"}));
}

TEST(TreeBuilder, VisibleMonthsDecideTheColumns) {
  const Table pivot = make_pivot(kMonths, {row("1", "A", "C", "N", Value::text("r"), {1, 2, 3})});
  // The highlight month is not among the visible ones, which does not matter outside the diff
  // view. 2025-01 is missing from the pivot and still gets a column, left blank.
  auto model = build_qt_model(pivot, "2024-01", {"2024-03", "2025-01"});
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "2024-03");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "2025-01");
  EXPECT_EQ(row_texts(*model, 0), (Strings{"1 - A", "3.00", ""}));
  EXPECT_EQ(row_texts(*model, 1), (Strings{"Total", "3.00", ""}));

  // Without months there is nothing to sum, but the rows stay in full down to the lines.
  auto no_months = build_qt_model(pivot, "2024-01", {}, ledger());
  EXPECT_EQ(no_months->columnCount(), 1);
  EXPECT_EQ(labels(*no_months), (Strings{"1 - A", "Total"}));
  const QModelIndex contract = no_months->index(0, 0, no_months->index(0, 0));
  EXPECT_EQ(labels(*no_months, contract), (Strings{"Ref r"}));
  testing::expect_passes_model_tester(*no_months);
}

TEST(TreeBuilder, AmountTextsShowEveryNonZeroAmount) {
  const Table pivot = make_pivot(
      {"a-1", "a-2", "a-3", "a-4", "a-5"},
      {row("1", "A", "C", "N", Value::text("r"), {0.001, -0.001, -0.0, -1234.5, 1234567.891})});
  auto model = build_qt_model(pivot, "a-1", {"a-1", "a-2", "a-3", "a-4", "a-5"});
  const QModelIndex line_parent = model->index(0, 0, model->index(0, 0));
  // Blank means exactly zero, negative zero included. An amount too small for two decimals still
  // shows as 0.00 or -0.00, so it can be told from no amount.
  EXPECT_EQ(row_texts(*model, 0, line_parent),
            (Strings{"Line r", "0.00", "-0.00", "", "-1,234.50", "1,234,567.89"}));
}

TEST(TreeBuilder, DiffViewWithoutTheHighlightColumnKeepsOnlyTheTotal) {
  const Table pivot = make_pivot(kMonths, {row("1", "A", "C", "N", Value::text("r"), {5, 5, 5})});
  // No row can have a change in a month the pivot lacks, so each one is hidden, while the total
  // still adds up the visible months.
  auto model = build_qt_model(pivot, "2030-01", kMonths, diff_view());
  EXPECT_EQ(labels(*model), (Strings{"Total"}));
  EXPECT_EQ(row_texts(*model, 0), (Strings{"Total", "5.00", "5.00", "5.00"}));
}

TEST(TreeBuilder, DiffViewHidesByHighlightMonthButSumsEverything) {
  const Table pivot =
      make_pivot({"2024-01", "2024-02"},
                 {
                     // Shown contract with one hidden line.
                     row("1", "A", "C1", "Main", Value::text("r1"), {100, 0.02}),
                     row("1", "A", "C1", "Main", Value::text("r2"), {50, 0.005}),
                     // A contract without a change in the highlight month: no row, no category row.
                     row("1", "A", "C9", "Other", Value::text("r9"), {7, 0}),
                     // Contracts cancelling out: the whole customer is hidden.
                     row("2", "B", "C2", "X", Value::text("r3"), {1, 5}),
                     row("2", "B", "C3", "Y", Value::text("r4"), {1, -5}),
                     // The threshold is inclusive at every level.
                     row("3", "C", "C4", "Z", Value::text("big"), {0, 5}),
                     row("3", "C", "C4", "Z", Value::text("plus"), {0, 0.01}),
                     row("3", "C", "C4", "Z", Value::text("minus"), {0, -0.01}),
                     row("3", "C", "C4", "Z", Value::text("tiny"), {0, 0.0099}),
                     row("4", "D", "C5", "Q", Value::text("r5"), {0, 0.0099}),
                 });
  // An empty map is not the same as none: a non-null pointer is enough to switch the category rows
  // on.
  const CategoryMap categories;
  TreeOptions options = diff_view();
  options.category_map = &categories;
  auto model = build_qt_model(pivot, "2024-02", {"2024-01", "2024-02"}, options);
  testing::expect_passes_model_tester(*model);

  // Customer 2 is hidden although each of its contracts moves by 5, because 5 - 5 = 0 at customer
  // level. Customer 4 stays below the threshold with 0.0099.
  EXPECT_EQ(labels(*model), (Strings{"1 - A", "3 - C", "Total"}));
  const QModelIndex a = model->index(0, 0);
  EXPECT_EQ(labels(*model, a), (Strings{"Category", "C1 - Main"}));
  // The hidden line r2 still counts: 100 + 50 = 150, and 0.02 + 0.005 = 0.025 shows as 0.03.
  EXPECT_EQ(row_texts(*model, 1, a), (Strings{"C1 - Main", "150.00", "0.03"}));
  EXPECT_EQ(labels(*model, model->index(1, 0, a)), (Strings{"Ref r1"}));
  const QModelIndex c = model->index(1, 0);
  // The threshold looks at the absolute amount, so 0.01 and -0.01 both stay and 0.0099 goes. The
  // contract is at row 1 because its category row comes first.
  EXPECT_EQ(labels(*model, model->index(1, 0, c)), (Strings{"Ref big", "Ref plus", "Ref minus"}));
  EXPECT_EQ(row_texts(*model, 1, c), (Strings{"C4 - Z", "", "5.01"}));
  // The hidden contract C9 adds its 7 to the customer: 150 + 7 = 157.
  EXPECT_EQ(row_texts(*model, 0), (Strings{"1 - A", "157.00", "0.03"}));
  // Hidden customers count too: 157 + 1 + 1 = 159 in the first month, and 0.025 + 5.0099 + 0.0099
  // = 5.0448 in the second.
  EXPECT_EQ(row_texts(*model, 2), (Strings{"Total", "159.00", "5.04"}));
}

TEST(TreeBuilder, CategoryRowsPrecedeContractsOnLedgerTreesWithAMap) {
  const Table pivot =
      make_pivot(kMonths, {
                              row("7", "Acme", "K1", "One", Value::text("r1"), {1, 1, 1}),
                              row("7", "Acme", "K2", "Two", Value::text("r2"), {1, 1, 1}),
                          });
  CategoryMap categories;
  // K1 has a zero, a negative and a positive code, plus one for a month that is not visible and
  // must not appear. K2 is left out of the map.
  categories.assign({"7", "K1"},
                    {{"2024-01", 0}, {"2024-02", -25}, {"2024-03", 1}, {"2023-12", 2}});
  // One manual key sits on the zero code and one on a non-zero code, to show that the zero colour
  // wins over the manual one.
  OverrideKeySet manual{{"7", "K1", "2024-01"}, {"7", "K1", "2024-03"}};
  TreeOptions options = ledger();
  options.category_map = &categories;
  options.manual_keys = &manual;
  auto model = build_qt_model(pivot, "2024-01", kMonths, options);
  testing::expect_passes_model_tester(*model);

  const QModelIndex acme = model->index(0, 0);
  EXPECT_EQ(labels(*model, acme), (Strings{"Category", "K1 - One", "Category", "K2 - Two"}));
  // Code 0 is drawn as a dash, the same as a month without a code, as K2's row shows.
  EXPECT_EQ(row_texts(*model, 0, acme), (Strings{"Category", "\u2013", "-25", "1"}));
  EXPECT_EQ(row_texts(*model, 2, acme), (Strings{"Category", "\u2013", "\u2013", "\u2013"}));
  // A category row is a leaf; the lines hang under the contract row that follows it.
  EXPECT_EQ(model->rowCount(model->index(0, 0, acme)), 0);

  const QModelIndex label = cell(*model, 0, 0, acme);
  EXPECT_EQ(brush(label, Qt::BackgroundRole), BR_CATEGORY_ROW_BG);
  EXPECT_EQ(brush(label, Qt::ForegroundRole), BR_CATEGORY_ROW_FG);
  EXPECT_EQ(label.data(Qt::FontRole).value<QFont>(), _qfont(true, true));
  EXPECT_FALSE(label.data(Qt::TextAlignmentRole).isValid());
  EXPECT_TRUE(answered(label, kCustomRoles).empty());

  // The brush is held by address because it is one of the shared palette objects, which outlive
  // the loop.
  struct Expected {
    int col;
    const QBrush* fg;
    bool bold;
  };
  // Zero codes keep the zero colour even when manual; non-zero manual codes stand out.
  for (const Expected& e :
       {Expected{1, &BR_CATEGORY_ZERO_FG, false}, Expected{2, &BR_CATEGORY_ROW_FG, true},
        Expected{3, &BR_CATEGORY_MANUAL_FG, true}}) {
    const QModelIndex month = cell(*model, 0, e.col, acme);
    SCOPED_TRACE(e.col);
    EXPECT_EQ(brush(month, Qt::ForegroundRole), *e.fg);
    EXPECT_EQ(brush(month, Qt::BackgroundRole), BR_CATEGORY_ROW_BG);
    // A zero code leaves the font role unanswered, so the view's default font applies.
    EXPECT_EQ(month.data(Qt::FontRole).isValid(), e.bold);
    if (e.bold) {
      EXPECT_EQ(month.data(Qt::FontRole).value<QFont>(), _qfont(true, false));
    }
    EXPECT_EQ(month.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(answered(month, kCustomRoles), (std::vector<int>{ROLE_CUSTOMER_ID, ROLE_CONTRACT_ID,
                                                               ROLE_MONTH, ROLE_IS_CATEGORY_CELL}));
    EXPECT_TRUE(month.data(ROLE_IS_CATEGORY_CELL).toBool());
    EXPECT_EQ(month.data(ROLE_CUSTOMER_ID).toString(), "7");
    EXPECT_EQ(month.data(ROLE_CONTRACT_ID).toString(), "K1");
    // Column 0 is the label, so column 1 maps to the first month.
    EXPECT_EQ(month.data(ROLE_MONTH).toString().toStdString(), kMonths[e.col - 1]);
  }
  // A contract absent from the map still gets its (empty) category row and its own key.
  EXPECT_EQ(cell(*model, 2, 1, acme).data(ROLE_CONTRACT_ID).toString(), "K2");

  // Other ledger sub-tabs (no map) and contract trees get no category rows.
  auto without_map = build_qt_model(pivot, "2024-01", kMonths, ledger());
  EXPECT_EQ(labels(*without_map, without_map->index(0, 0)), (Strings{"K1 - One", "K2 - Two"}));
}

TEST(TreeBuilder, CustomerAndContractRowsCarryOnlyTextAndTint) {
  const Table pivot =
      make_pivot(kMonths, {
                              row("10", "Zeta", "C1", "Main", Value::text("r1"), {1, 1, 1}),
                              row("20", "Beta", "C2", "Svc", Value::text("r2"), {1, 1, 1}),
                              row("30", "Gamma", "C3", "Ops", Value::text("r3"), {1, 1, 1}),
                          });
  const QColor red(200, 0, 0);
  const QColor blue(0, 0, 200);
  // A colour may be keyed by customer id or by name. Zeta matches both ways, by id 10 in red and
  // by name in blue, and must come out red: the id goes first. Beta matches by name alone and
  // Gamma not at all.
  const DiscrepancyColors colours{{"10", red}, {"Zeta", blue}, {"Beta", blue}};
  const CategoryMap categories;
  TreeOptions options = ledger();
  options.reference_totals = &colours;
  options.category_map = &categories;
  auto model = build_qt_model(pivot, "2024-01", kMonths, options);

  EXPECT_EQ(labels(*model), (Strings{"20 - Beta", "30 - Gamma", "10 - Zeta", "Total"}));
  struct Tint {
    int row;
    QBrush expected;
  };
  // An empty brush stands for no tint, which is what Gamma's rows must give.
  for (const Tint& t : {Tint{0, QBrush(blue)}, Tint{1, QBrush()}, Tint{2, QBrush(red)}}) {
    const QModelIndex customer = model->index(t.row, 0);
    SCOPED_TRACE(t.row);
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(brush(model->index(t.row, col), Qt::BackgroundRole), t.expected);
      EXPECT_EQ(brush(model->index(1, col, customer), Qt::BackgroundRole), t.expected);  // contract
      // The tint stops at customer and contract rows. The category row between them keeps its own
      // background and the lines have none.
      EXPECT_EQ(brush(model->index(0, col, customer), Qt::BackgroundRole), BR_CATEGORY_ROW_BG);
      const QModelIndex line = model->index(0, col, model->index(1, 0, customer));
      EXPECT_FALSE(line.data(Qt::BackgroundRole).isValid());
    }
    // One label cell and one month cell stand for the row, since the two kinds of column are
    // filled differently.
    for (int col : {0, 2}) {
      EXPECT_TRUE(answered(model->index(t.row, col), kCustomRoles).empty());
      EXPECT_TRUE(answered(model->index(t.row, col), kStyleRoles).empty());
      EXPECT_TRUE(answered(model->index(1, col, customer), kCustomRoles).empty());
      EXPECT_TRUE(answered(model->index(1, col, customer), kStyleRoles).empty());
    }
  }
  EXPECT_EQ(brush(model->index(3, 1), Qt::BackgroundRole), BR_SUMMARY_TOTAL_BG);

  // Contract trees and an empty colour map tint nothing.
  TreeOptions contract_tree;
  // The same colours are passed in, but without ledger mode they must be ignored.
  contract_tree.reference_totals = &colours;
  const DiscrepancyColors none;
  TreeOptions empty_map = ledger();
  empty_map.reference_totals = &none;
  for (const TreeOptions& o : {contract_tree, empty_map}) {
    auto untinted = build_qt_model(pivot, "2024-01", kMonths, o);
    for (int r = 0; r < 3; ++r) {
      EXPECT_FALSE(untinted->index(r, 0).data(Qt::BackgroundRole).isValid());
      // Row 0 under the customer is the contract itself here, because neither set of options has a
      // category map.
      EXPECT_FALSE(untinted->index(0, 1, untinted->index(r, 0)).data(Qt::BackgroundRole).isValid());
    }
  }
}

TEST(TreeBuilder, TotalRowIsBoldOnTheTotalBackground) {
  const Table pivot = make_pivot(kMonths, {row("1", "A", "C", "N", Value::text("r"), {1, 0, -1}),
                                           row("2", "B", "C", "N", Value::text("s"), {1, 0, 1})});
  auto model = build_qt_model(pivot, "2024-01", kMonths);
  // The third month is -1 + 1 = 0, so amounts that cancel out leave the same blank as the second
  // month, where there are none.
  EXPECT_EQ(row_texts(*model, 2), (Strings{"Total", "2.00", "", ""}));
  for (int col = 0; col < 4; ++col) {
    const QModelIndex total = model->index(2, col);
    EXPECT_EQ(brush(total, Qt::BackgroundRole), BR_SUMMARY_TOTAL_BG);
    EXPECT_EQ(total.data(Qt::FontRole).value<QFont>(), _qfont(true, false));
    EXPECT_TRUE(answered(total, kCustomRoles).empty());
    // Negative or positive, a total takes no text colour; only the font and background set it
    // apart.
    EXPECT_FALSE(total.data(Qt::ForegroundRole).isValid());
  }
}

}  // namespace
}  // namespace corvanta
