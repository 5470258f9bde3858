/*
 * Offers contracts in a list and records either the chosen pair or a request to clear, closing as
 * accepted in both cases. The constructor reads both lists once, so the checkbox only switches
 * between copies held in memory. Each fill of the list also replaces the vector of pairs behind
 * it, and confirming turns the current row back into a pair by index, so the two must stay in
 * step. Cancelling records neither result.
 */
#include "dialogs/assign_contract_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cstddef>
#include <utility>

#include "core/console.h"
#include "dialogs/rich_text.h"

namespace corvanta {
namespace {

QString qt_text(const std::string& text) { return QString::fromStdString(text); }

QString own_row_text(const ContractPair& pair) {
  return qt_text(pair.contract_id) + QStringLiteral("   \u2014   ") + qt_text(pair.contract_name);
}

QString all_row_text(const CustomerContract& row) {
  return qt_text(row.customer_name) + QStringLiteral("   /   ") + qt_text(row.contract_id) +
         QStringLiteral("   \u2014   ") + qt_text(row.contract_name);
}

// The label shows this string as rich text, so the two values pass through plain_in_rich_text
// while the bold tags around them stay markup.
QString headline_text(bool reassigning, const std::string& reference_no,
                      const std::string& customer_id) {
  return (reassigning ? QStringLiteral("Reassigning") : QStringLiteral("Assigning")) +
         QStringLiteral(" reference <b>") + plain_in_rich_text(reference_no) +
         QStringLiteral("</b> (customer <b>") + plain_in_rich_text(customer_id) +
         QStringLiteral("</b>) to a contract:");
}

// An empty list alone would read as a customer without contracts, so a failed read is named on
// standard error: once, by the first read that failed, whose cause the other mostly shares.
void report_failed_read(const std::string& customer_id, const std::optional<std::string>& own,
                        const std::optional<std::string>& all) {
  if (own) {
    print_error("Cannot read the contracts of customer '" + customer_id +
                "' for the assignment dialog: " + *own);
  } else if (all) {
    print_error("Cannot read the contracts of all customers for the assignment dialog: " + *all);
  }
}

}  // namespace

AssignContractDialog::AssignContractDialog(const std::string& customer_id,
                                           const std::string& reference_no,
                                           std::optional<std::string> current_contract_id,
                                           bool can_clear, QWidget* parent)
    : QDialog(parent), _current_contract_id(std::move(current_contract_id)) {
  ContractRead<ContractPair> own = _load_contracts(customer_id);
  ContractRead<CustomerContract> all = _load_all_contracts();
  report_failed_read(customer_id, own.failure, all.failure);
  _customer_contracts = std::move(own.rows);
  _all_contracts = std::move(all.rows);

  const bool reassigning = _current_contract_id.has_value();
  setWindowTitle(reassigning ? QStringLiteral("Change Contract Assignment")
                             : QStringLiteral("Assign Transaction to Contract"));
  setMinimumSize(560, 400);

  auto* layout = new QVBoxLayout(this);
  auto* headline = new QLabel(headline_text(reassigning, reference_no, customer_id), this);
  headline->setTextFormat(Qt::RichText);
  layout->addWidget(headline);

  list_widget_ = new QListWidget(this);
  layout->addWidget(list_widget_);
  chk_all_ = new QCheckBox(QStringLiteral("Show contracts from all customers"), this);
  layout->addWidget(chk_all_);

  auto* buttons = new QDialogButtonBox(this);
  _btn_ok = buttons->addButton(QStringLiteral("Assign"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // The signal's checked state arrives directly as show_all.
  connect(chk_all_, &QCheckBox::toggled, this, &AssignContractDialog::_populate_list);
  connect(_btn_ok, &QPushButton::clicked, this, &AssignContractDialog::_on_ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (can_clear) {
    QPushButton* clear =
        buttons->addButton(QStringLiteral("Clear Assignment"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, &AssignContractDialog::_on_clear);
  }
  // The lambda drops the clicked item, since _on_ok goes by the current row. This path does not
  // pass through the button, so _on_ok makes its own range check.
  connect(list_widget_, &QListWidget::itemDoubleClicked, this, [this] { _on_ok(); });
  layout->addWidget(buttons);

  // Comes after the buttons are made because filling the list also enables or disables _btn_ok.
  // The call is needed: the box starts unticked, so no toggled signal does the first fill.
  _populate_list(false);
}

void AssignContractDialog::_populate_list(bool show_all) {
  list_widget_->clear();
  std::vector<ContractPair> pairs;
  if (show_all) {
    pairs.reserve(_all_contracts.size());
    for (const CustomerContract& row : _all_contracts) {
      list_widget_->addItem(all_row_text(row));
      pairs.push_back({row.contract_id, row.contract_name});
    }
  } else {
    pairs = _customer_contracts;
    for (const ContractPair& pair : pairs) list_widget_->addItem(own_row_text(pair));
  }
  // Entry k here belongs to row k of the widget, so any change to the order or filtering of the
  // rows above must be made to both.
  _active_data = std::move(pairs);

  if (!_active_data.empty()) {
    std::size_t initial = 0;
    for (std::size_t i = 0; i < _active_data.size(); ++i) {
      // An optional without a value equals no string, so without a current contract row 0 stays
      // preselected, as it does when the id is not listed. With ids A, B, B and current id B, the
      // first match, row 1, wins.
      if (_current_contract_id == _active_data[i].contract_id) {
        initial = i;
        break;
      }
    }
    list_widget_->setCurrentRow(static_cast<int>(initial));
  }
  _btn_ok->setEnabled(!_active_data.empty());
}

void AssignContractDialog::_on_ok() {
  const int row = list_widget_->currentRow();
  // currentRow() is -1 when no row is current, so the sign is tested before the cast to an
  // unsigned index; the dialog then simply stays open.
  if (row < 0 || static_cast<std::size_t>(row) >= _active_data.size()) return;
  selected_contract_ = _active_data[static_cast<std::size_t>(row)];
  accept();
}

// Leaves selected_contract_ unset, so here an accepted dialog carries no pair.
void AssignContractDialog::_on_clear() {
  clear_requested_ = true;
  accept();
}

}  // namespace corvanta
