#include "core/amounts.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

// Exactly a cent either way is neither negligible nor beyond the tolerance.
TEST(Amounts, BothBoundariesAtAndAroundACent) {
  struct Case {
    double amount;
    bool negligible;
    bool exceeds;
  };
  const Case cases[] = {
      {0.0, true, false},     {0.0099, true, false}, {0.01, false, false},   {0.0101, false, true},
      {-0.0099, true, false}, {-0.01, false, false}, {-0.0101, false, true}, {-250.0, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_negligible(c.amount), c.negligible) << c.amount;
    EXPECT_EQ(exceeds_tolerance(c.amount), c.exceeds) << c.amount;
  }
}

}  // namespace
}  // namespace corvanta
