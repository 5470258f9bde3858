/*
 * Checks build_backlog_model, which turns a flat table of contract months into a tree of
 * customers, their contracts and the months of each, closed by a Total row. backlog() builds the
 * seven-column input, and the Backlog fixture holds one such table plus a set of customer and
 * contract keys for the larger tests. The tests read cells back by walking model indexes from
 * customer to contract to month. Balances are a contract's summed amount less its billing, taken
 * to date on month rows.
 */
#include <gtest/gtest.h>

#include "models/backlog_builder.h"
#include "models/font_cache.h"
#include "models/model_check.h"
#include "models/palette.h"
#include "models/roles.h"

namespace corvanta {
namespace {

using testing::answered;
using testing::brush;
using testing::labels;
using testing::row_texts;
using Strings = std::vector<std::string>;

// One line of the input table. The tests fill it by position, so the field order must stay in step
// with the braced rows; amount and billed are both doubles, and swapping them would still compile.
struct BillingRow {
  std::string cid, cname, ctid, ctname, month;
  double amount, billed;
};

// The cell lists grow in the same loop pass, so index i of each column comes from the same row.
// With no rows the seven columns still exist but are empty, a different input from a Table without
// columns.
Table backlog(const std::vector<BillingRow>& rows) {
  Cells cid, cname, ctid, ctname, month, amount, billed;
  for (const BillingRow& r : rows) {
    cid.push_back(Value::text(r.cid));
    cname.push_back(Value::text(r.cname));
    ctid.push_back(Value::text(r.ctid));
    ctname.push_back(Value::text(r.ctname));
    month.push_back(Value::text(r.month));
    amount.push_back(Value::real(r.amount));
    billed.push_back(Value::real(r.billed));
  }
  Table t;
  t.add_column("customer_id", cid);
  t.add_column("customer_name", cname);
  t.add_column("contract_id", ctid);
  t.add_column("contract_name", ctname);
  t.add_column("month", month);
  t.add_column("amount", amount);
  t.add_column("billed", billed);
  return t;
}

const Strings kHeaders{"Name", "TCV", "Billed to Date", "Remaining Balance"};

Strings headers(const QAbstractItemModel& model) {
  Strings out;
  for (int c = 0; c < model.columnCount(); ++c)
    out.push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
  return out;
}

TEST(BacklogModel, NoTableOrNoRowsGivesHeadersOnly) {
  const Table no_rows = backlog({});
  const Table no_columns;
  // The cast gives the list a single element type; a bare nullptr beside the Table addresses would
  // stop the braced list from being deduced.
  for (const Table* t : {static_cast<const Table*>(nullptr), &no_rows, &no_columns}) {
    auto model = build_backlog_model(t);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(headers(*model), kHeaders);
    testing::expect_passes_model_tester(*model);
  }
}

// A table without any columns counts as empty, but one that has a row and lacks the other columns
// must throw rather than yield a blank tree.
TEST(BacklogModel, MissingColumnFails) {
  Table t;
  t.add_column("customer_id", {Value::text("1")});
  EXPECT_THROW((void)build_backlog_model(&t), TableError);
}

class Backlog : public ::testing::Test {
 protected:
  // Summed by contract: K1 has 200 against 310 billed, K2 50.5 against 50.5, K3 nothing, K4
  // 300.004 against 100.004. A changed amount can shift the Total expected in two tests.
  const Table table_ = backlog({
      // Billed beyond its TCV, months out of order in the table, a month billed twice.
      {"1", "acme", "K1", "Build", "2024-03", 100, 100},
      {"1", "acme", "K1", "Build", "2024-01", 100, 150},
      {"1", "acme", "K1", "Build", "2024-03", 0, 60},
      // Fully billed contract, then a zero contract, under an upper-case name that sorts first.
      {"2", "Zed", "K2", "Run", "2024-02", 50.5, 50.5},
      {"2", "Zed", "K3", "Idle", "2024-02", 0, 0},
      // Nothing billed in one month; same customer name, another id.
      {"3", "Zed", "K4", "Run", "2024-01", 200, 0},
      {"3", "Zed", "K4", "Run", "2024-02", 100, 100},
      {"3", "Zed", "K4", "Run", "2024-03", 0.004, 0.004},
  });
  // K1 is listed although it is overbilled, so the outstanding filter is seen to go by this set
  // and not by the sign of the balance.
  const ContractKeySet remaining_{{"1", "K1"}, {"3", "K4"}};
};

TEST_F(Backlog, TreeOfCustomersContractsAndMonths) {
  auto model = build_backlog_model(&table_, &remaining_);
  testing::expect_passes_model_tester(*model);
  EXPECT_EQ(headers(*model), kHeaders);
  // Customers sort by name with case respected, so "Z" precedes "a". The two Zed customers have
  // equal names, follow in id order and are not merged.
  EXPECT_EQ(labels(*model), (Strings{"2 - Zed", "3 - Zed", "1 - acme", "Total"}));

  const QModelIndex zed2 = model->index(0, 0);
  EXPECT_EQ(row_texts(*model, 0), (Strings{"2 - Zed", "50.50", "50.50", ""}));
  // Contracts sort by name as well, not by id: Idle (K3) precedes Run (K2).
  EXPECT_EQ(labels(*model, zed2), (Strings{"K3 - Idle", "K2 - Run"}));
  EXPECT_EQ(row_texts(*model, 0, zed2), (Strings{"K3 - Idle", "", "", ""}));
  // A month row prints a zero balance as 0.00, while the contract and customer rows leave it
  // blank.
  EXPECT_EQ(row_texts(*model, 0, model->index(0, 0, zed2)),
            (Strings{"2024-02", "<none>", "", "0.00"}));
  EXPECT_EQ(row_texts(*model, 1, zed2), (Strings{"K2 - Run", "50.50", "50.50", ""}));
  EXPECT_EQ(row_texts(*model, 0, model->index(1, 0, zed2)),
            (Strings{"2024-02", "<none>", "50.50", "0.00"}));

  const QModelIndex k4 = model->index(0, 0, model->index(1, 0));
  EXPECT_EQ(row_texts(*model, 0, model->index(1, 0)),
            (Strings{"K4 - Run", "300.00", "100.00", "200.00"}));
  EXPECT_EQ(labels(*model, k4), (Strings{"2024-01", "2024-02", "2024-03"}));
  // The balance runs down month by month: 300.004 - 0, then - 100 = 200.004, then - 0.004 = 200.
  // The 0.004 billed in March is under a cent and shows blank.
  EXPECT_EQ(row_texts(*model, 0, k4), (Strings{"2024-01", "<none>", "", "300.00"}));
  EXPECT_EQ(row_texts(*model, 1, k4), (Strings{"2024-02", "<none>", "100.00", "200.00"}));
  EXPECT_EQ(row_texts(*model, 2, k4), (Strings{"2024-03", "<none>", "", "200.00"}));

  const QModelIndex k1 = model->index(0, 0, model->index(2, 0));
  EXPECT_EQ(row_texts(*model, 0, model->index(2, 0)),
            (Strings{"K1 - Build", "200.00", "310.00", "-110.00"}));
  // The table lists March, January, March; the tree sorts and merges them. January leaves 200 -
  // 150 = 50, then March bills 100 + 60 = 160 and leaves -110.
  EXPECT_EQ(row_texts(*model, 0, k1), (Strings{"2024-01", "<none>", "150.00", "50.00"}));
  EXPECT_EQ(row_texts(*model, 1, k1), (Strings{"2024-03", "<none>", "160.00", "-110.00"}));

  // 50.5 + 300.004 + 200 = 550.504 and 50.5 + 100.004 + 310 = 460.504, which leaves 90.
  EXPECT_EQ(row_texts(*model, 3), (Strings{"Total", "550.50", "460.50", "90.00"}));
}

TEST_F(Backlog, OutstandingOnlyKeepsContractsWithUnbilledRows) {
  auto model = build_backlog_model(&table_, &remaining_, true);
  // Customer 2 drops out because neither of its contracts is in the key set, and Total covers just
  // the rows that stay: 300.004 + 200 = 500.004.
  EXPECT_EQ(labels(*model), (Strings{"3 - Zed", "1 - acme", "Total"}));
  EXPECT_EQ(row_texts(*model, 2), (Strings{"Total", "500.00", "410.00", "90.00"}));

  const ContractKeySet none;
  for (const ContractKeySet* keys : {static_cast<const ContractKeySet*>(nullptr), &none}) {
    // With no keys nothing passes the filter, and the Total row goes too. Unfiltered, the same
    // keys leave three customers plus Total.
    EXPECT_EQ(build_backlog_model(&table_, keys, true)->rowCount(), 0);
    EXPECT_EQ(build_backlog_model(&table_, keys, false)->rowCount(), 4);
  }
}

TEST_F(Backlog, CellRoles) {
  auto model = build_backlog_model(&table_, &remaining_);
  const QVariant left = QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  const std::vector<int> extra{Qt::FontRole,    Qt::BackgroundRole, Qt::ForegroundRole,
                               Qt::ToolTipRole, ROLE_CUSTOMER_ID,   ROLE_CONTRACT_ID,
                               ROLE_MONTH,      ROLE_CATEGORY_CODE, ROLE_IS_UNASSIGNED_REF};
  const QModelIndex customer = model->index(0, 0);
  const QModelIndex contract = model->index(1, 0, customer);
  const QModelIndex month = model->index(0, 0, contract);
  for (const QModelIndex& row : {customer, contract}) {
    // Customer and contract names leave the alignment unset; the month name below sets it to left.
    EXPECT_FALSE(row.siblingAtColumn(0).data(Qt::TextAlignmentRole).isValid());
    for (int col : {1, 2, 3}) EXPECT_EQ(row.siblingAtColumn(col).data(Qt::TextAlignmentRole), left);
  }
  EXPECT_EQ(month.data(Qt::TextAlignmentRole), left);
  // The month's TCV cell answers neither role, unlike the blank billed cells, which hold an empty
  // text.
  EXPECT_TRUE(answered(month.siblingAtColumn(1), {Qt::DisplayRole, Qt::TextAlignmentRole}).empty());
  EXPECT_EQ(month.siblingAtColumn(2).data(Qt::TextAlignmentRole), left);
  EXPECT_EQ(month.siblingAtColumn(3).data(Qt::TextAlignmentRole), left);
  for (int col = 0; col < 4; ++col) {
    for (const QModelIndex& row : {customer, contract, month})
      EXPECT_TRUE(answered(row.siblingAtColumn(col), extra).empty()) << col;
    const QModelIndex total = model->index(3, col);
    EXPECT_EQ(brush(total, Qt::BackgroundRole), BR_SUMMARY_TOTAL_BG);
    EXPECT_EQ(total.data(Qt::FontRole).value<QFont>(), _qfont(true, false));
    EXPECT_EQ(total.data(Qt::TextAlignmentRole), left);
  }
}

TEST(BacklogModel, BlankBelowACent) {
  const Table t = backlog({{"1", "A", "K", "N", "2024-01", 0.005, 0.0},
                           {"2", "B", "K", "N", "2024-01", 0.01, 0.0},
                           {"3", "C", "K", "N", "2024-01", -0.01, 0.0}});
  auto model = build_backlog_model(&t);
  EXPECT_EQ(row_texts(*model, 0), (Strings{"1 - A", "", "", ""}));
  EXPECT_EQ(row_texts(*model, 1), (Strings{"2 - B", "0.01", "", "0.01"}));
  EXPECT_EQ(row_texts(*model, 2), (Strings{"3 - C", "-0.01", "", "-0.01"}));
  // The same 0.005 that is blank on the customer row is printed on the month row, where the
  // balance is not blanked, and rounds up to 0.01.
  EXPECT_EQ(row_texts(*model, 0, model->index(0, 0, model->index(0, 0))),
            (Strings{"2024-01", "<none>", "", "0.01"}));
}

}  // namespace
}  // namespace corvanta
