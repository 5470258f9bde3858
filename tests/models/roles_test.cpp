/*
 * Pins the nine custom roles to the consecutive numbers 257 to 265, above Qt::UserRole (256), so
 * they stay clear of Qt's own roles.
 */
#include "models/roles.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(Roles, AreNineDistinctUserRoles) {
  const int roles[] = {ROLE_CUSTOMER_ID, ROLE_CONTRACT_ID,       ROLE_MONTH,
                       ROLE_IS_CATEGORY_CELL, ROLE_CATEGORY_CODE, ROLE_REF_NO,
                       ROLE_IS_UNASSIGNED_REF, ROLE_ASSIGNED_CONTRACT_ID, ROLE_CAN_CLEAR};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(roles[i], 257 + i);
}

}  // namespace
}  // namespace corvanta
