// The contract index against the plain sub-tab pivot, on random contract lines with the gaps,
// statuses and date layouts real schedules have, over random sets of items.

#include "analytics/contract_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using testing::T;

// Draws contract tables and item sets from one engine. The order of calls matters: every draw
// moves the engine on, so an extra draw in make() changes all tables and sets that follow.
class RandomLines {
 public:
  explicit RandomLines(unsigned seed) : random_(seed) {}

  Table make(std::size_t rows, bool mixed_dates) {
    // Ids appear in more than one form, such as 1001 as integer and as text, beside nulls, empty
    // texts and "nan", so grouping has to cope with all of them.
    const std::vector<Value> customers{Value::integer(1001), T("1001"), T("1002"), T(""),
                                       Value::null(), T("nan")};
    const std::vector<Value> names{T("Acme"), Value::null(), T(""), T("Acme Ltd"), T("None")};
    const std::vector<Value> contracts{Value::integer(50001), T("50002"), Value::null(),
                                       T("Uncategorized")};
    const std::vector<Value> contract_names{T("MSA"), Value::null(), T("Addendum")};
    const std::vector<Value> lines{Value::integer(1), Value::integer(2), Value::real(2.0),
                                   Value::null(), T("3")};
    const std::vector<Value> items{T("M100"), T("L203"), T("I900"), Value::null(), T("L401"),
                                   Value::integer(7)};
    // Includes a day that does not exist, 2024-02-30, and an unpadded date, 2024-1-5.
    const std::vector<Value> iso{T("2024-01-01"), T("2024-02-01"), T("2024-03-15"), T(""),
                                 Value::null(), T("2024-02-30"), T("2024-1-5")};
    const std::vector<Value> mixed{T("2024-01-01"), T("1/5/2024"), T("2024/02/01"), T("")};
    const std::vector<Value> amounts{Value::real(250.0), T("1,200.50"), T("x"), Value::null(),
                                     Value::real(-75.25), Value::real(0.001)};
    // Case varies, and one status has a leading blank and a trailing no-break space.
    const std::vector<Value> statuses{T("Active"), T("Terminated"), T(" terminated\u00a0"),
                                      Value::null(), T("TERMINATED")};
    const std::vector<Value> categories{T("Quantity"), Value::null(), T("")};
    Cells cols[11];
    for (std::size_t r = 0; r < rows; ++r) {
      // The pools must stand in the same order as the column names below. The names pool serves
      // twice, for the customer name and for the item description.
      const std::vector<Value>* pools[11] = {
          &customers, &names, &contracts, &contract_names, &lines,     &items,
          &names,     mixed_dates ? &mixed : &iso,       &amounts,   &statuses, &categories};
      for (int c = 0; c < 11; ++c) cols[c].push_back(pick(*pools[c]));
    }
    const char* col_names[11] = {"customer_id",      "customer_name",
                                 "contract_id",      "contract_name",
                                 "line_number",      "item",
                                 "item_description", "scheduled_posting_date",
                                 "amount",           "status",
                                 "mrr_category"};
    Table t;
    for (int c = 0; c < 11; ++c) t.add_column(col_names[c], std::move(cols[c]));
    return t;
  }

  std::vector<std::string> items() {
    std::vector<std::string> some;
    // Each item is kept with a chance of one half, so the set may be empty. "7" stands against an
    // integer in the item pool, and "Z999" is in no row.
    for (const char* item : {"M100", "L203", "I900", "L401", "7", "Z999"}) {
      if (std::bernoulli_distribution(0.5)(random_)) some.emplace_back(item);
    }
    return some;
  }

 private:
  Value pick(const std::vector<Value>& pool) {
    // The upper bound is inclusive, hence size - 1; an empty pool would wrap round to a huge
    // index.
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
  }
  std::mt19937 random_;
};

void expect_same_pivots(const Table& rows, RandomLines& random, int sets) {
  // One index answers all the sets, so a query that disturbed its state would show up in a later
  // set.
  const ContractIndex index(rows);
  for (int s = 0; s < sets; ++s) {
    const std::vector<std::string> items = random.items();
    ASSERT_TRUE(index.pivot_items(items) == plain_item_pivot(rows, items)) << "set " << s;
  }
}

TEST(ContractIndex, PivotsEverySetOfItemsAsThePlainPivotDoes) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    RandomLines random(seed);
    // Tables grow from 35 rows to 280, and every fourth seed mixes the date layouts.
    expect_same_pivots(random.make(30 + seed * 5, seed % 4 == 0), random, 6);
  }
}

TEST(ContractIndex, LargeSchedulesTakeTheThreadedPaths) {
  RandomLines random(11);
  expect_same_pivots(random.make(ROWS_WORTH_THREADS + 3000, false), random, 2);
}

TEST(ContractIndex, LinesItCannotIndexArePivotedPlainly) {
  RandomLines random(5);
  Table without_items = random.make(40, false);
  // Without the item column the result must still equal the plain pivot.
  without_items.drop_column("item");
  expect_same_pivots(without_items, random, 2);
  Table without_dates = random.make(40, false);
  without_dates.drop_column("scheduled_posting_date");
  // Building the index and asking for the pivot form one expression, so the test accepts the error
  // from either step.
  EXPECT_THROW((void)ContractIndex(without_dates).pivot_items(std::vector<std::string>{"M100"}),
               TableError);
}

}  // namespace
}  // namespace corvanta
