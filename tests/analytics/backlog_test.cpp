/*
 * Runs build_backlog_data on small billing tables and checks which rows pass its filters, how the
 * rest are summed per contract and month, and which contracts land in has_remaining_keys. A test
 * names only the BillingRow fields it varies, and billing lays the rows out as the nine input
 * columns. The table and the key set are checked apart because they follow different rules: a
 * contract name splits table rows, while the set goes by customer and contract id alone.
 */
#include "analytics/backlog.h"

#include <gtest/gtest.h>

#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

// The defaults make one unbilled row of 100 for C1/KA in January 2024 that passes the default
// filters. Designated initializers must follow the declaration order, so moving a field here
// breaks the tests that name it.
struct BillingRow {
  Value contract_id = T("KA");
  Value date = T("2024-01-10");
  Value amount = R(100);
  Value billed = T("false");
  Value item = T("I900");
  Value status = T("Active");
  Value contract_name = T("Alpha");
  Value customer_id = T("C1");
};

// Values are gathered by position, so `values` and `names` must list the columns in the same
// order, which is not the order of the BillingRow fields.
Table billing(const std::vector<BillingRow>& rows) {
  Cells cols[9];
  for (const BillingRow& r : rows) {
    const Value values[9] = {r.customer_id, T("Acme"), r.contract_id, r.contract_name, r.item,
                             r.date,        r.amount,  r.billed,      r.status};
    for (int c = 0; c < 9; ++c) cols[c].push_back(values[c]);
  }
  const char* names[9] = {"customer_id",   "customer_name", "contract_id",
                          "contract_name", "item",          "scheduled_billing_date",
                          "amount",        "billed",        "status"};
  Table t;
  for (int c = 0; c < 9; ++c) t.add_column(names[c], cols[c]);
  return t;
}

// The columns of a backlog that has rows. When the filters drop every row, the result keeps the
// input's nine columns instead.
const std::vector<std::string> kColumns{
    "customer_id", "customer_name", "contract_id", "contract_name", "month", "amount", "billed"};

// A null table and a table with columns but no rows both give a table without columns.
TEST(BuildBacklogData, NoInputGivesNoColumnsAndNoKeys) {
  const BacklogData none = build_backlog_data(nullptr);
  EXPECT_EQ(none.table.cols(), 0U);
  EXPECT_TRUE(none.has_remaining_keys.empty());
  const Table no_rows = billing({});
  const BacklogData empty = build_backlog_data(&no_rows);
  EXPECT_EQ(empty.table.cols(), 0U);
  EXPECT_TRUE(empty.has_remaining_keys.empty());
}

TEST(BuildBacklogData, ItemAndStatusFilters) {
  // Items match exactly, so a trailing space or a lower-case letter is enough to drop a row, while
  // the status is compared trimmed and without regard to case. I904 fails here because it is not
  // among the default items.
  const Table rows = billing({
      {.item = T("I900 ")},
      {.item = T("i900")},
      {.item = N},
      {.item = T("I904")},
      {.status = T("Terminated")},
      {.status = T("  TERMINATED ")},
  });
  const BacklogData out = build_backlog_data(&rows);
  // Nothing passes: the input's columns, no rows, no keys.
  EXPECT_EQ(out.table.names(), rows.names());
  EXPECT_EQ(out.table.rows(), 0U);
  EXPECT_TRUE(out.has_remaining_keys.empty());

  // A missing status and one that merely starts with "terminated" both pass. The first two rows
  // share contract and month, giving 1 + 2 = 3; the I904 row counts only when the recurring items
  // are asked for, giving 4.
  const Table kept = billing({
      {.amount = R(1), .status = N},
      {.amount = R(2), .status = T("terminated early")},
      {.amount = R(4), .item = T("I904")},
  });
  EXPECT_EQ(numbers(build_backlog_data(&kept).table, "amount"), (std::vector<double>{3}));
  EXPECT_EQ(numbers(build_backlog_data(&kept, PS_ITEMS_RECURRING).table, "amount"),
            (std::vector<double>{4}));
}

TEST(BuildBacklogData, BilledSpellings) {
  // Text is trimmed and compared without case, and the integer 1 counts as billed, but the real
  // 1.0 does not.
  const std::vector<std::pair<Value, bool>> cases{
      {T("true"), true}, {T(" TRUE "), true}, {T("True"), true},
      {T("1"), true},    {I(1), true},        {Value::boolean(true), true},
      {R(1.0), false},   {T("yes"), false},   {T("Y"), false},
      {T("0"), false},   {T("false"), false}, {T(""), false},
      {N, false},
  };
  for (const auto& [billed, expected] : cases) {
    const Table rows = billing({{.billed = billed}});
    const BacklogData out = build_backlog_data(&rows);
    EXPECT_EQ(out.table.column("billed")[0].as_real(), expected ? 100.0 : 0.0)
        << text_form_string(billed);
    // With a single row per table, the contract has something remaining exactly when that row is
    // not billed.
    EXPECT_EQ(out.has_remaining_keys.contains({"C1", "KA"}), !expected) << text_form_string(billed);
  }
}

TEST(BuildBacklogData, SumsPerMonthAndCollectsUnbilledContracts) {
  // KA adds 100 billed and 50 unbilled to 150, of which 100 is billed, and one unbilled row is
  // enough to put it in the set. The set looks at the billed flag and not at the amount, so KC
  // with 0 and KD with unreadable text, summed as 0, are in it too.
  const Table rows = billing({
      {.amount = R(100), .billed = T("true")},
      {.date = T("2024-01-25"), .amount = R(50)},
      {.contract_id = T("KB"), .billed = T("true")},
      {.contract_id = T("KC"), .amount = R(0)},        // unbilled with amount 0
      {.contract_id = T("KD"), .amount = T("n/a")},    // unbilled, amount not a number
      {.contract_id = T("KE"), .date = T("someday")},  // dropped before the set is built
      {.contract_id = T("KF"), .amount = R(-30), .billed = T("1")},
  });
  const BacklogData out = build_backlog_data(&rows);
  EXPECT_EQ(out.table.names(), kColumns);
  EXPECT_EQ(texts(out.table, "contract_id"),
            (std::vector<std::string>{"KA", "KB", "KC", "KD", "KF"}));
  EXPECT_EQ(numbers(out.table, "amount"), (std::vector<double>{150, 100, 0, 0, -30}));
  EXPECT_EQ(numbers(out.table, "billed"), (std::vector<double>{100, 100, 0, 0, -30}));
  EXPECT_EQ(out.has_remaining_keys, (ContractKeySet{{"C1", "KA"}, {"C1", "KC"}, {"C1", "KD"}}));
}

TEST(BuildBacklogData, RowsInOrderOfFirstAppearance) {
  // KA's two March rows add up to 1 + 8 = 9 and stay first, although January is earlier; neither
  // months nor contracts are sorted.
  const Table rows = billing({
      {.contract_id = T("KA"), .date = T("2024-03-01"), .amount = R(1)},
      {.contract_id = T("KB"), .date = T("2024-01-01"), .amount = R(2)},
      {.contract_id = T("KA"), .date = T("2024-01-01"), .amount = R(4)},
      {.contract_id = T("KA"), .date = T("2024-03-15"), .amount = R(8)},
  });
  const BacklogData out = build_backlog_data(&rows);
  EXPECT_EQ(texts(out.table, "contract_id"), (std::vector<std::string>{"KA", "KB", "KA"}));
  EXPECT_EQ(texts(out.table, "month"), (std::vector<std::string>{"2024-03", "2024-01", "2024-01"}));
  EXPECT_EQ(numbers(out.table, "amount"), (std::vector<double>{9, 2, 4}));
}

TEST(BuildBacklogData, KeysHealedNamesSplitRowsButNotTheSet) {
  // The row without a name joins "Alpha", the name seen first for C1/KA, making 200, while the
  // renamed row keeps a line of its own. Missing ids get placeholder texts, and integer ids become
  // text.
  const Table rows = billing({
      {.contract_name = T("Alpha")},
      {.contract_name = T("Alpha renamed")},
      {.contract_name = N},
      {.contract_id = I(7), .contract_name = N, .customer_id = I(1001)},
      {.contract_id = N, .contract_name = N, .customer_id = N},
  });
  const Table before = rows;
  const BacklogData out = build_backlog_data(&rows);
  // The missing values are filled in the result only; the caller's table must stay as it was.
  EXPECT_EQ(rows, before);
  EXPECT_EQ(texts(out.table, "customer_id"),
            (std::vector<std::string>{"C1", "C1", "1001", "Missing Info"}));
  EXPECT_EQ(texts(out.table, "contract_name"),
            (std::vector<std::string>{"Alpha", "Alpha renamed", "Uncategorized", "Uncategorized"}));
  EXPECT_EQ(numbers(out.table, "amount"), (std::vector<double>{200, 100, 100, 100}));
  EXPECT_EQ(out.has_remaining_keys,
            (ContractKeySet{{"C1", "KA"}, {"1001", "7"}, {"Missing Info", "Uncategorized"}}));
}

TEST(BuildBacklogData, RequiredColumnsFailOnlyWhenRowsRemain) {
  // A missing column throws only if a row survives the filters. Item X1 is filtered out, so the
  // same gap goes unnoticed there.
  for (std::string_view column : {"scheduled_billing_date", "amount", "billed"}) {
    Table rows = billing({{}});
    rows.drop_column(column);
    EXPECT_THROW((void)build_backlog_data(&rows), TableError) << column;
    Table filtered = billing({{.item = T("X1")}});
    filtered.drop_column(column);
    EXPECT_NO_THROW((void)build_backlog_data(&filtered)) << column;
  }
}

}  // namespace
}  // namespace corvanta
