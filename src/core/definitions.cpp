/*
 * Exact-match linear searches over the header's tables or a list passed in. The labels and account
 * lists returned are views of static data, so they stay valid for the whole run.
 */
#include "core/definitions.h"

#include <algorithm>

namespace corvanta {

bool is_missing_sentinel(std::string_view text) {
  return std::find(MISSING_SENTINELS.begin(), MISSING_SENTINELS.end(), text) !=
         MISSING_SENTINELS.end();
}

std::optional<std::string_view> category_label(CategoryCode code) {
  for (const auto& category : ALL_CATEGORIES) {
    if (category.code == code) return category.label;
  }
  return std::nullopt;
}

CodeList ledger_tab_accounts(std::string_view key) {
  for (const auto& tab : LEDGER_TAB_ACCOUNTS) {
    if (tab.key == key) return tab.accounts;
  }
  return {};
}

bool contains_code(CodeList codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace corvanta
