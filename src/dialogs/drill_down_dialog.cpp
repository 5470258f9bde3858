/*
 * Shows the contracts behind a summary figure as a flat table, one column per visible month, and
 * opens the postings of a number on double-click. The constructor does all the filling: it gets
 * the matching contracts, adds one row for each, sums the totals along the way and appends them
 * last. Each amount cell carries its customer id, contract id and month as item data. The
 * double-click handler relies on that data alone, so it needs no link back to the contract list.
 */
#include "dialogs/drill_down_dialog.h"

#include <QBrush>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringList>
#include <QVBoxLayout>
#include <exception>
#include <map>

#include "core/console.h"
#include "core/definitions.h"
#include "dialogs/contributing_contracts.h"
#include "dialogs/rich_text.h"
#include "dialogs/transaction_breakdown_dialog.h"
#include "models/cell_helpers.h"
#include "models/palette.h"
#include "models/roles.h"

namespace corvanta {
namespace {

constexpr AmountItemOptions kTotalAmount{.bold = true, .total_bg = true};

QString qt_text(const std::string& text) { return QString::fromStdString(text); }

// A code without a label is shown as its number.
std::string label_of(CategoryCode code) {
  if (const auto label = category_label(code)) return std::string(*label);
  return std::to_string(code);
}

// Builds one cell for the label and one per visible month, matching the header's column count.
// Months with no entry in totals show 0.0.
QList<QStandardItem*> total_row(const std::vector<MonthLabel>& visible_months,
                                const std::map<MonthLabel, double>& totals) {
  QStandardItem* label = _no_edit(_bold(new QStandardItem(QStringLiteral("Total"))));
  label->setBackground(QBrush(SUMMARY_TOTAL_BG));
  QList<QStandardItem*> cells{label};
  for (const MonthLabel& month : visible_months) {
    const auto found = totals.find(month);
    cells << _amount_item(found == totals.end() ? 0.0 : found->second, kTotalAmount);
  }
  return cells;
}

}  // namespace

// The ledger is copied into a member because the double-click handler needs it long after the
// constructor has returned. The difference table is used only during construction.
DrillDownDialog::DrillDownDialog(CategoryCode category_code, const MonthLabel& clicked_month,
                                 const CategoryMap& category_map, const Table* p_l_diff,
                                 const std::vector<MonthLabel>& visible_months,
                                 const Table* df_ledger, QWidget* parent)
    : QDialog(parent), _df_ledger(df_ledger != nullptr ? *df_ledger : Table{}) {
  const std::string code_text = std::to_string(category_code);
  const std::string label = label_of(category_code);
  // The window title is plain text and takes the strings as they are; the headline below is rich
  // text, so there they are made plain first.
  setWindowTitle(qt_text(code_text) + QStringLiteral(" \u2014 ") + qt_text(label) +
                 QStringLiteral("  \u00b7  ") + qt_text(clicked_month));
  resize(1000, 420);

  auto* layout = new QVBoxLayout(this);
  auto* headline = new QLabel(
      QStringLiteral("Customers in <b>") + plain_in_rich_text(code_text) +
          QStringLiteral(" \u2014 ") + plain_in_rich_text(label) + QStringLiteral("</b> for <b>") +
          plain_in_rich_text(clicked_month) +
          QStringLiteral("</b>, amounts shown for all selected months. Double-click a number to "
                         "see the underlying ledger transactions."),
      this);
  headline->setTextFormat(Qt::RichText);
  headline->setWordWrap(true);  // a long category label must not widen the dialog past its size
  layout->addWidget(headline);

  const ContributingContracts contracts =
      contributing_contracts(category_code, clicked_month, category_map,
                             p_l_diff != nullptr ? *p_l_diff : Table{}, visible_months);

  auto* model = new QStandardItemModel(this);
  QStringList headers{QStringLiteral("Customer / Contract")};
  for (const MonthLabel& month : visible_months) headers << qt_text(month);
  model->setHorizontalHeaderLabels(headers);

  // Maps a month to its position in entry.changes, which can differ from its position on screen.
  // With Jan, Feb and Mar visible but only Feb and Mar in the table, Feb maps to 0 and Mar to 1,
  // while Jan has no entry and shows 0.0.
  std::map<MonthLabel, std::size_t> month_col_of;
  for (std::size_t m = 0; m < contracts.month_cols.size(); ++m) {
    month_col_of.emplace(contracts.month_cols[m], m);
  }
  std::map<MonthLabel, double> totals;
  for (const ContributingContract& entry : contracts.matching) {
    const QString row_text =
        qt_text(entry.customer_name) + QStringLiteral("  /  ") + qt_text(entry.contract_name);
    QList<QStandardItem*> cells{_no_edit(new QStandardItem(row_text))};
    for (const MonthLabel& month : visible_months) {
      const auto col = month_col_of.find(month);
      const double value = col == month_col_of.end() ? 0.0 : entry.changes[col->second];
      QStandardItem* item = _amount_item(value);
      // These three values identify the cell for _on_cell_double_clicked. The ids are stored
      // because the row text shows only names, which need not be unique.
      item->setData(qt_text(entry.customer_id), ROLE_CUSTOMER_ID);
      item->setData(qt_text(entry.contract_id), ROLE_CONTRACT_ID);
      item->setData(qt_text(month), ROLE_MONTH);
      item->setData(plain_tooltip(row_text), Qt::ToolTipRole);
      cells << item;
      // Only months that are columns of the table are summed; total_row fills in 0.0 for the
      // others.
      if (col != month_col_of.end()) totals[month] += value;
    }
    model->appendRow(cells);
  }
  // The note takes one cell in the first column and carries no ids, so double-clicking that row
  // opens nothing. The total row still follows, with zeros.
  if (contracts.matching.empty()) {
    model->appendRow(
        _no_edit(new QStandardItem(QStringLiteral("No contributing customers found."))));
  }
  model->appendRow(total_row(visible_months, totals));

  tree_view_ = new QTreeView(this);
  tree_view_->setRootIsDecorated(false);
  tree_view_->setModel(model);
  // Must come after the model is set and filled, since the width is taken from the contents.
  tree_view_->resizeColumnToContents(0);
  connect(tree_view_, &QTreeView::doubleClicked, this, &DrillDownDialog::_on_cell_double_clicked);
  layout->addWidget(tree_view_);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  // Close ends in accept(), but the dialog has no choice to hand back.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close);
}

void DrillDownDialog::_on_cell_double_clicked(const QModelIndex& index) {
  // A failure here must not travel into the event loop.
  try {
    // Column 0 holds the contract names, not a number that could be broken down.
    if (!index.isValid() || index.column() == 0) return;
    const QVariant customer_id = index.data(ROLE_CUSTOMER_ID);
    const QVariant contract_id = index.data(ROLE_CONTRACT_ID);
    const QVariant month = index.data(ROLE_MONTH);
    // The total row and the empty-result note are given no ids, so a double-click there ends here.
    if (!customer_id.isValid() || !contract_id.isValid() || !month.isValid()) return;
    // Lives on the stack and runs modally: exec() returns once it is closed, and only then is it
    // destroyed.
    TransactionBreakdownDialog dialog(customer_id.toString().toStdString(),
                                      contract_id.toString().toStdString(),
                                      month.toString().toStdString(), _df_ledger, this);
    dialog.exec();
  } catch (const std::exception& error) {
    report_exception("DrillDownDialog::_on_cell_double_clicked", error);
  } catch (...) {
    report_unknown_exception("DrillDownDialog::_on_cell_double_clicked");
  }
}

}  // namespace corvanta
