/*
 * Turns ticked drop-down items into plain strings; ticked_accounts runs ticked_codes for each
 * Ledger key, so a key without a drop-down still gets an entry, an empty one.
 */
#include "ui/ticked_codes.h"

#include "core/definitions.h"
#include "ui/checkable_combo_box.h"

namespace corvanta {

std::vector<std::string> ticked_codes(const TabMap<CheckableComboBox*>& combos,
                                      std::string_view key) {
  std::vector<std::string> codes;
  // find gives a pointer to the stored pointer, so null here means the key is absent.
  const CheckableComboBox* const* combo = combos.find(key);
  if (combo == nullptr) return codes;
  const QStringList texts = (*combo)->selected_items();
  codes.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) codes.push_back(text.toStdString());
  return codes;
}

TickedAccounts ticked_accounts(const TabMap<CheckableComboBox*>& combos) {
  TickedAccounts ticked;
  for (std::string_view key : LEDGER_TAB_KEYS) ticked[key] = ticked_codes(combos, key);
  return ticked;
}

}  // namespace corvanta
