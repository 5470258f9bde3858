// A click on a category cell of the Ledger MS sub-tab: set or clear the category override of
// one (customer, contract, month).

#include "dialogs/category_dialog.h"
#include "models/roles.h"
#include "store/decisions.h"
#include "ui/item_roles.h"
#include "ui/main_window.h"

namespace corvanta {

void MainWindow::on_category_clicked(const QModelIndex& index) {
  if (!index.isValid() || !role_flag(index, ROLE_IS_CATEGORY_CELL)) return;

  const std::string customer_id = role_text(index, ROLE_CUSTOMER_ID).value_or("");
  const std::string contract_id = role_text(index, ROLE_CONTRACT_ID).value_or("");
  const MonthLabel month = role_text(index, ROLE_MONTH).value_or("");
  const ContractKey pair{customer_id, contract_id};
  const OverrideKey key{customer_id, contract_id, month};

  const CategoryCode current_code = category_map.code(pair, month);
  const bool is_manual = manual_override_keys.contains(key);

  CategoryDialog dialog(current_code, is_manual, this);
  if (dialog.exec() != QDialog::Accepted) return;

  // Stored first: a failed store leaves the map, the manual keys and the views as they were.
  if (dialog.clear_requested()) {
    delete_category_override(customer_id, contract_id, month);
    manual_override_keys.erase(key);
    const CategoryCode base_code = _base_category_map.code(pair, month);
    category_map.set(pair, month, base_code);
  } else if (const std::optional<CategoryCode> selected = dialog.selected_code(); selected) {
    save_category_override(customer_id, contract_id, month, *selected);
    category_map.set(pair, month, *selected);
    manual_override_keys.insert(key);
  }
  update_views();
}

}  // namespace corvanta
