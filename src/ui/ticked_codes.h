#pragma once
// What the sub-tab drop-downs tick, read on the GUI thread as plain texts that work elsewhere
// can take by value.

#include <string>
#include <string_view>
#include <vector>

#include "ui/ledger_pivots.h"
#include "ui/tab_map.h"

namespace corvanta {

class CheckableComboBox;

// The ticked codes of a sub-tab's drop-down in row order, or none when it has no drop-down.
[[nodiscard]] std::vector<std::string> ticked_codes(const TabMap<CheckableComboBox*>& combos,
                                                    std::string_view key);

// The ticked accounts of every Ledger sub-tab, in tab order.
[[nodiscard]] TickedAccounts ticked_accounts(const TabMap<CheckableComboBox*>& combos);

}  // namespace corvanta
