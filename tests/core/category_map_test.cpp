/*
 * Exercises CategoryMap as a value: what a read gives where nothing was written, and whether
 * copies and shared month maps keep the contents they had when taken. The tests write through one
 * object and read through another, so storage wrongly shared between copies would show as a
 * changed code.
 */
#include "core/category_map.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(CategoryMap, AbsentPairOrMonthReadsZero) {
  CategoryMap m;
  m.set({"C1", "K1"}, "2024-01", 21);
  EXPECT_EQ(m.code({"C1", "K1"}, "2024-01"), 21);
  EXPECT_EQ(m.code({"C1", "K1"}, "2024-02"), 0);
  EXPECT_EQ(m.code({"C2", "K1"}, "2024-01"), 0);
  m.ensure({"C2", "K1"});
  EXPECT_TRUE(m.contains({"C2", "K1"}));
  EXPECT_TRUE(m.find({"C2", "K1"})->empty());
}

TEST(CategoryMap, CopiesAndSnapshotsNeverSeeLaterWrites) {
  CategoryMap m;
  m.set({"C1", "K1"}, "2024-01", 1);
  const CategoryMap copy = m;
  const auto snapshot = m.share({"C1", "K1"});
  m.set({"C1", "K1"}, "2024-01", -2);
  EXPECT_EQ(copy.code({"C1", "K1"}, "2024-01"), 1);
  EXPECT_EQ(snapshot->at("2024-01"), 1);
  EXPECT_EQ(m.code({"C1", "K1"}, "2024-01"), -2);
  EXPECT_FALSE(copy == m);

  // Every kind of write, to either side of a copy, stays on that side.
  CategoryMap original;
  original.set({"C1", "K1"}, "2024-01", 1);
  CategoryMap other = original;
  other.ensure({"C2", "K2"});
  other.assign({"C1", "K1"}, MonthCodes{{"2024-02", 2}});
  other.erase({"C1", "K1"});
  // The months come from a pair that exists in the other map alone, so original gains C3, K3 but
  // not C2, K2, which gives the size of 2 below.
  original.assign_shared({"C3", "K3"}, other.share({"C2", "K2"}));
  EXPECT_EQ(original.size(), 2U);
  EXPECT_EQ(original.code({"C1", "K1"}, "2024-01"), 1);
  EXPECT_FALSE(other.contains({"C1", "K1"}));
  EXPECT_TRUE(other.contains({"C2", "K2"}));
  EXPECT_FALSE(other.contains({"C3", "K3"}));
}

}  // namespace
}  // namespace corvanta
