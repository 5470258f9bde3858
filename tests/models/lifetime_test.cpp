// A model keeps what it shows: later changes to, or the end of, the maps and sets it was built
// from never reach it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "models/model_check.h"
#include "models/palette.h"
#include "models/pivot_fixture.h"
#include "models/roles.h"
#include "models/tree_builder.h"

namespace corvanta {
namespace {

using testing::make_pivot;

TEST(ModelLifetime, OutlivesAndIgnoresLaterChangesToItsInputs) {
  const std::vector<MonthLabel> months{"2024-01", "2024-02"};
  // Each input sits in an optional so that it can be destroyed mid-test while the model lives on.
  auto pivot = std::make_optional(
      make_pivot(months, {{"7", "Acme", "K1", "One", Value::text("R1"), {1, 2}}}));
  auto categories = std::make_optional<CategoryMap>();
  categories->assign({"7", "K1"}, {{"2024-01", 1}, {"2024-02", -25}});
  auto manual = std::make_optional<OverrideKeySet>({{"7", "K1", "2024-02"}});
  auto refs = std::make_optional<AssignmentKeySet>({{"R1", "7"}});
  auto colours = std::make_optional<DiscrepancyColors>({{"7", QColor(1, 2, 3)}});

  // The options hold raw pointers into the optionals. They dangle after the resets below, so the
  // model may not keep using them.
  TreeOptions options;
  options.is_ledger = true;
  options.category_map = &*categories;
  options.manual_keys = &*manual;
  options.assigned_refs = &*refs;
  options.reference_totals = &*colours;
  auto model = build_qt_model(*pivot, "2024-01", months, options);

  // Change everything the model was built from, then destroy it.
  categories->set({"7", "K1"}, "2024-02", 11);
  categories->assign({"7", "K1"}, {});
  manual->clear();
  // The manual mark moves from February to January, so a model still reading the set would swap
  // the two colours checked below.
  manual->insert({"7", "K1", "2024-01"});
  categories.reset();
  manual.reset();
  refs.reset();
  colours.reset();
  pivot.reset();
  std::vector<MonthLabel> other_months{"2030-01"};  // reuse freed memory with other contents
  CategoryMap scratch;
  scratch.assign({"7", "K1"}, {{"2024-02", 99}});

  // Under the customer, row 0 is the category row and row 1 the contract; column 2 is the second
  // month.
  const QModelIndex customer = model->index(0, 0);
  const QModelIndex category = model->index(0, 2, customer);
  EXPECT_EQ(testing::text(model->index(0, 1, customer)), "1");
  // The value at build time, not the 11 set later or the 99 in the scratch map.
  EXPECT_EQ(testing::text(category), "-25");
  EXPECT_EQ(testing::brush(category, Qt::ForegroundRole), BR_CATEGORY_MANUAL_FG);
  EXPECT_EQ(testing::brush(model->index(0, 1, customer), Qt::ForegroundRole), BR_CATEGORY_ROW_FG);
  EXPECT_EQ(category.data(ROLE_MONTH).toString(), "2024-02");
  EXPECT_EQ(testing::brush(customer, Qt::BackgroundRole), QBrush(QColor(1, 2, 3)));
  // First line of the contract in row 1.
  const QModelIndex line = model->index(0, 0, model->index(1, 0, customer));
  EXPECT_EQ(testing::text(line), "Ref R1");
  // Can be cleared because the key of R1 and customer 7 was present when the model was built.
  EXPECT_TRUE(line.data(ROLE_CAN_CLEAR).toBool());
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "2024-02");
  testing::expect_passes_model_tester(*model);
}

}  // namespace
}  // namespace corvanta
