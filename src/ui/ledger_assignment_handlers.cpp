// Moving the postings of one ledger reference of one customer to another contract: the two
// gestures on a ledger line, the dialog and the stored decision.

#include <QAction>
#include <QMenu>
#include <QTreeView>

#include "core/definitions.h"
#include "dialogs/assign_contract_dialog.h"
#include "models/roles.h"
#include "store/decisions.h"
#include "ui/item_roles.h"
#include "ui/main_window.h"

namespace corvanta {
namespace {

// What the assignment roles of a ledger line say.
struct LedgerLine {
  std::string customer_id;
  std::string ref_no;
  std::optional<std::string> current_contract_id;
  bool can_clear = false;
};

LedgerLine read_line(const QModelIndex& idx) {
  return LedgerLine{role_text(idx, ROLE_CUSTOMER_ID).value_or(""),
                    role_text(idx, ROLE_REF_NO).value_or(""),
                    role_text(idx, ROLE_ASSIGNED_CONTRACT_ID), role_flag(idx, ROLE_CAN_CLEAR)};
}

// The menu entry; the reference comes from the data, so an "&" in it must stay a plain "&"
// rather than mark a mnemonic.
QString menu_label(const LedgerLine& line) {
  const QString ref =
      QString::fromStdString(line.ref_no).replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (line.current_contract_id && !line.current_contract_id->empty()) {
    return QStringLiteral("Change contract for \"") + ref + QStringLiteral("\"\u2026");
  }
  return QStringLiteral("Assign \"") + ref + QStringLiteral("\" to a contract\u2026");
}

}  // namespace

std::optional<QModelIndex> MainWindow::_get_assignable_index(const QModelIndex& index) const {
  if (!index.isValid()) return std::nullopt;
  const auto _valid = [](const QModelIndex& idx) -> std::optional<QModelIndex> {
    if (!idx.isValid() || !role_flag(idx, ROLE_IS_UNASSIGNED_REF)) return std::nullopt;
    const std::optional<std::string> customer_id = role_text(idx, ROLE_CUSTOMER_ID);
    if (!customer_id || customer_id->empty() || is_missing_sentinel(*customer_id))
      return std::nullopt;
    return idx;
  };
  if (std::optional<QModelIndex> idx = _valid(index)) return idx;
  return _valid(index.sibling(index.row(), 0));
}

void MainWindow::on_ledger_ref_double_clicked(const QModelIndex& index) {
  const std::optional<QModelIndex> idx = _get_assignable_index(index);
  if (!idx) return;
  const LedgerLine line = read_line(*idx);
  _open_assign_dialog(line.customer_id, line.ref_no, line.current_contract_id, line.can_clear);
}

void MainWindow::on_ledger_context_menu(const QPoint& pos) {
  auto* tree = qobject_cast<QTreeView*>(sender());
  if (tree == nullptr) return;
  const std::optional<QModelIndex> idx = _get_assignable_index(tree->indexAt(pos));
  if (!idx) return;
  const LedgerLine line = read_line(*idx);

  QMenu menu(this);
  QAction* action = menu.addAction(menu_label(line));
  if (menu.exec(tree->viewport()->mapToGlobal(pos)) != action) return;
  _open_assign_dialog(line.customer_id, line.ref_no, line.current_contract_id, line.can_clear);
}

void MainWindow::_open_assign_dialog(const std::string& customer_id, const std::string& ref_no,
                                     const std::optional<std::string>& current_contract_id,
                                     bool can_clear) {
  AssignContractDialog dialog(customer_id, ref_no, current_contract_id, can_clear, this);
  if (dialog.exec() != QDialog::Accepted) return;

  // Stored first, then mirrored, then recomputed: a failed store changes nothing in memory.
  const AssignmentKey key{ref_no, customer_id};
  if (dialog.clear_requested()) {
    delete_ledger_assignment(ref_no, customer_id);
    ledger_assignments.erase(key);
    _rebuild_ledger();
  } else if (const std::optional<ContractPair> pair = dialog.selected_contract(); pair) {
    save_ledger_assignment(ref_no, customer_id, pair->contract_id, pair->contract_name);
    ledger_assignments.insert_or_assign(key, *pair);
    _rebuild_ledger();
  }
}

}  // namespace corvanta
