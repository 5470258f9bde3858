#pragma once
// Chooses the contract that the postings of one ledger reference of one customer move to, or
// asks to clear their stored assignment. Reads the contracts from the database and never writes
// it: the caller stores the decision. A failed read leaves the list empty and is named in one line
// on standard error.

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "core/types.h"
#include "dialogs/contract_listing.h"

namespace corvanta {

class AssignContractDialog : public QDialog {
  Q_OBJECT

 public:
  // `current_contract_id` is the contract the postings sit under now (none under
  // "Uncategorized"); `can_clear` tells that a stored assignment exists.
  AssignContractDialog(const std::string& customer_id, const std::string& reference_no,
                       std::optional<std::string> current_contract_id = std::nullopt,
                       bool can_clear = false, QWidget* parent = nullptr);

  // Read only after exec() returned Accepted; clear_requested() first.
  [[nodiscard]] std::optional<ContractPair> selected_contract() const { return selected_contract_; }
  [[nodiscard]] bool clear_requested() const { return clear_requested_; }

  [[nodiscard]] QListWidget* list_widget() const { return list_widget_; }
  [[nodiscard]] QCheckBox* chk_all() const { return chk_all_; }

 private:
  void _populate_list(bool show_all = false);
  void _on_ok();
  void _on_clear();

  std::optional<ContractPair> selected_contract_;
  bool clear_requested_ = false;
  std::optional<std::string> _current_contract_id;
  std::vector<ContractPair> _customer_contracts;
  std::vector<CustomerContract> _all_contracts;
  // The pair behind each row of list_widget_, in row order.
  std::vector<ContractPair> _active_data;
  QListWidget* list_widget_ = nullptr;
  QCheckBox* chk_all_ = nullptr;
  QPushButton* _btn_ok = nullptr;
};

}  // namespace corvanta
