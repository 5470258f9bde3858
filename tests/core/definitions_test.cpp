/*
 * Checks constant tables for the relations between their entries: distinct category codes, one
 * list of excluded items within another, and ledger accounts that belong to one tab each. An edit
 * to one table that breaks such a relation fails here.
 */
#include "core/definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace corvanta {
namespace {

TEST(Definitions, CategoryTable) {
  EXPECT_EQ(ALL_CATEGORIES.size(), 21U);
  EXPECT_EQ(ALL_CATEGORIES.front().code, 1);
  EXPECT_EQ(ALL_CATEGORIES.back().label, "Lost Customer, Involuntary");
  EXPECT_FALSE(category_label(0).has_value());
  EXPECT_EQ(category_label(-21), "Downgrade (decrease quantity)");
  std::set<int> codes;
  for (const auto& c : ALL_CATEGORIES) codes.insert(c.code);
  EXPECT_EQ(codes.size(), 21U);
}

TEST(Definitions, ItemTablesRelateAsDocumented) {
  EXPECT_FALSE(contains_code(EXCLUDED_CONTRACT_ITEMS, "I903"));
  for (auto item : EXCLUDED_CONTRACT_ITEMS) {
    EXPECT_TRUE(contains_code(CONTRACT_TAB_MS_EXCLUDED_ITEMS, item)) << item;
  }
  EXPECT_TRUE(contains_code(CONTRACT_TAB_MS_EXCLUDED_ITEMS, "I903"));
  EXPECT_TRUE(contains_code(CONTRACT_TAB_MS_EXCLUDED_ITEMS, "L401"));
  // With inclusion shown by the loop, a surplus of two leaves I903 and L401 as the extra items,
  // provided neither list repeats a code.
  EXPECT_EQ(CONTRACT_TAB_MS_EXCLUDED_ITEMS.size(), EXCLUDED_CONTRACT_ITEMS.size() + 2);
}

TEST(Definitions, LedgerAccountListsAreDisjoint) {
  std::set<std::string_view> seen;
  std::size_t total = 0;
  for (const auto& tab : LEDGER_TAB_ACCOUNTS) {
    total += tab.accounts.size();
    seen.insert(tab.accounts.begin(), tab.accounts.end());
  }
  // The set drops repeats, so the sizes agree only if no account occurs twice, within a tab or
  // across tabs.
  EXPECT_EQ(seen.size(), total);
  EXPECT_EQ(ledger_tab_accounts("MS").size(), 12U);
  EXPECT_TRUE(std::equal(CONTRACT_TAB_KEYS.begin(), CONTRACT_TAB_KEYS.end(),
                         LEDGER_TAB_KEYS.begin()));
}

TEST(Definitions, Sentinels) {
  EXPECT_TRUE(is_missing_sentinel("Missing ID"));
  EXPECT_FALSE(is_missing_sentinel("missing id"));
}

}  // namespace
}  // namespace corvanta
