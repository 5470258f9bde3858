/*
 * Tests the item model over small node trees assembled by hand instead of from a pivot, which
 * allows shapes the builders do not produce. A tree is put together under a root, then ownership
 * of the root moves into the model along with the headers and months. The tests then check
 * navigation, out-of-range requests, headers, flags and the answers for incomplete nodes.
 */
#include "models/mrr_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "models/model_check.h"
#include "models/node.h"

namespace corvanta {
namespace {

using detail::MRRModel;
using testing::cell;
using testing::text;

// There is one header more than there are months, since column 0 holds the name; month m is
// therefore shown in column m + 1.
std::unique_ptr<MRRModel> model_over(std::unique_ptr<Node> root) {
  return std::make_unique<MRRModel>(std::move(root), QStringList{"Name", "2024-01", "2024-02"},
                                    std::vector<MonthLabel>{"2024-01", "2024-02"});
}

// Two customers, the first with three contracts, then a total row.
std::unique_ptr<MRRModel> small_tree() {
  // The root stays owned here until all the nodes are attached; model_over then takes it.
  auto root = make_root();
  Node& first = add_child(*root, NodeKind::Customer, CustomerInfo{"1", "Acme", {1.0, 2.0}, {}});
  for (const char* id : {"A", "B", "C"})
    add_child(first, NodeKind::Contract, ContractInfo{id, "Name", {1.0, 2.0}, {}});
  // Beta has no children, so the tests use it as the leaf among the customers.
  add_child(*root, NodeKind::Customer, CustomerInfo{"2", "Beta", {0.0, 0.0}, {}});
  add_child(*root, NodeKind::Total, TotalInfo{{1.0, 2.0}});
  return model_over(std::move(root));
}

TEST(MRRModel, PassesModelTester) {
  auto model = small_tree();
  testing::expect_passes_model_tester(*model);
  // A root without children must satisfy the tester too.
  auto empty = model_over(make_root());
  testing::expect_passes_model_tester(*empty);
}

TEST(MRRModel, EmptyRootShowsOnlyTheHeader) {
  auto model = model_over(make_root());
  EXPECT_EQ(model->rowCount(), 0);
  // The column count comes from the headers, so it holds even without rows.
  EXPECT_EQ(model->columnCount(), 3);
  EXPECT_FALSE(model->index(0, 0).isValid());
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
}

TEST(MRRModel, IndexAndParentFollowTheNodes) {
  auto model = small_tree();
  EXPECT_EQ(model->rowCount(), 3);
  const QModelIndex acme = cell(*model, 0, 0);
  EXPECT_FALSE(model->parent(acme).isValid());
  // Starts from column 1 on purpose: the parent must still come back in column 0, the column Qt
  // expects parent indexes to use.
  const QModelIndex contract_c = cell(*model, 2, 1, acme);
  const QModelIndex parent = model->parent(contract_c);
  EXPECT_EQ(parent, acme);
  EXPECT_EQ(parent.column(), 0);
  EXPECT_EQ(text(model->index(2, 0, acme)), "C - Name");
  // Row 1 is Beta, the customer without contracts.
  EXPECT_EQ(model->rowCount(model->index(1, 0)), 0);
  EXPECT_FALSE(model->parent(QModelIndex()).isValid());
}

TEST(MRRModel, RowCountAnswersChildrenInEveryColumn) {
  auto model = small_tree();
  EXPECT_EQ(model->rowCount(model->index(0, 2)), 3);
  EXPECT_EQ(model->rowCount(model->index(0, 1)), 3);
  // Every row has as many columns as there are headers, leaf rows included.
  EXPECT_EQ(model->columnCount(model->index(2, 0)), 3);
}

TEST(MRRModel, OutOfRangeRequestsGiveInvalidIndexes) {
  auto model = small_tree();
  const QModelIndex acme = model->index(0, 0);
  // Three headers make columns 0 to 2 valid.
  EXPECT_FALSE(model->index(0, 3).isValid());  // column == column count
  EXPECT_FALSE(model->index(3, 0).isValid());
  EXPECT_FALSE(model->index(-1, 0).isValid());
  EXPECT_FALSE(model->index(0, -1).isValid());
  // Acme has three contracts, so row 3 is the first one past the end.
  EXPECT_FALSE(model->index(3, 0, acme).isValid());
  EXPECT_FALSE(model->index(0, 0, model->index(1, 0)).isValid());
}

TEST(MRRModel, HeadersAnswerOnlyHorizontalDisplay) {
  auto model = small_tree();
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "2024-02");
  EXPECT_FALSE(model->headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
  EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  // Past the last of the three headers, the answer is an invalid value rather than an empty text.
  EXPECT_FALSE(model->headerData(5, Qt::Horizontal).isValid());
}

TEST(MRRModel, FlagsAreSelectableAndEnabledOnly) {
  auto model = small_tree();
  EXPECT_EQ(model->flags(model->index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  EXPECT_EQ(model->flags(model->index(2, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
  // The invalid index stands for the root, which has nothing to show.
  EXPECT_FALSE(model->data(QModelIndex()).isValid());
}

TEST(MRRModel, UnknownOrMismatchedNodesAnswerNone) {
  auto root = make_root();
  // A root node placed as a child, with no info: a kind that has no row of its own to display.
  add_child(*root, NodeKind::Root, {});
  // A kind whose info is of another kind: the builders never do this, the model must not crash.
  add_child(*root, NodeKind::Customer, TotalInfo{{1.0}});
  auto model = model_over(std::move(root));
  for (int row = 0; row < 2; ++row) {
    // Qt::UserRole + 1 is 257, the first of the custom roles, so those are covered along with the
    // built-in ones.
    for (int role : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::BackgroundRole),
                     int(Qt::ToolTipRole), int(Qt::UserRole + 1)}) {
      EXPECT_FALSE(model->index(row, 0).data(role).isValid()) << row << " " << role;
      EXPECT_FALSE(model->index(row, 1).data(role).isValid()) << row << " " << role;
    }
  }
}

TEST(MRRModel, MonthColumnsBeyondTheRowsFiguresAnswerNone) {
  auto root = make_root();
  add_child(*root, NodeKind::Customer, CustomerInfo{"1", "Acme", {5.0}, {}});  // one month short
  auto model = model_over(std::move(root));
  // Column 1 reads figure 0, which exists; column 2 would need figure 1, which this row lacks, and
  // must not read past the end.
  EXPECT_EQ(text(model->index(0, 1)), "5.00");
  EXPECT_EQ(text(model->index(0, 2)), "<none>");
}

}  // namespace
}  // namespace corvanta
