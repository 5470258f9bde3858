/*
 * Lists the whole category table and records the picked code or a request to drop the override.
 * Rows are added in table order, so a row number doubles as an index into ALL_CATEGORIES when
 * _on_ok reads the choice back. Both outcomes close the dialog through accept() and differ only in
 * the flag set by _on_clear.
 */
#include "dialogs/category_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstddef>

#include "core/definitions.h"

namespace corvanta {
namespace {

QString row_text(const Category& category) {
  // Width 4 pads on the left, so code 12 is shown with two spaces before it. The label is
  // converted with its explicit length and needs no terminating zero.
  return QStringLiteral("%1  \u2014  %2")
      .arg(category.code, 4)
      .arg(QString::fromUtf8(category.label.data(), static_cast<qsizetype>(category.label.size())));
}

QString headline_text(CategoryCode current_code, bool is_manual) {
  return QStringLiteral("Current category: %1  (%2)")
      .arg(current_code)
      .arg(is_manual ? QStringLiteral("manual override") : QStringLiteral("auto"));
}

}  // namespace

CategoryDialog::CategoryDialog(CategoryCode current_code, bool is_manual, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Set Category Override"));
  setMinimumWidth(380);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(headline_text(current_code, is_manual), this));

  list_widget_ = new QListWidget(this);
  // -1 stands for a current code that is not in the table; no row is preselected then.
  int current_row = -1;
  for (std::size_t i = 0; i < ALL_CATEGORIES.size(); ++i) {
    list_widget_->addItem(row_text(ALL_CATEGORIES[i]));
    if (ALL_CATEGORIES[i].code == current_code) current_row = static_cast<int>(i);
  }
  // Without a current index set explicitly, the list makes its first row current when it takes
  // focus, and OK would then store a category nobody picked.
  if (current_row >= 0) {
    list_widget_->setCurrentRow(current_row);
  } else {
    list_widget_->setCurrentIndex(QModelIndex());
  }
  // The codes are padded to four characters; in a fixed-pitch font they line up as meant.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The system's fixed font comes with its own size, so the dialog's size is put on it to match
  // the other text.
  fixed.setPointSizeF(font().pointSizeF());
  list_widget_->setFont(fixed);
  // Measured only after the rows and the font are set, because the hint depends on both. Frame and
  // scroll bar widths are added so that a vertical scroll bar does not cut off the longest label.
  list_widget_->setMinimumWidth(list_widget_->sizeHintForColumn(0) +
                                2 * list_widget_->frameWidth() +
                                list_widget_->verticalScrollBar()->sizeHint().width());
  layout->addWidget(list_widget_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &CategoryDialog::_on_ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Clearing is offered only when there is a manual override to remove.
  if (is_manual) {
    QPushButton* clear =
        buttons->addButton(QStringLiteral("Clear Override"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, &CategoryDialog::_on_clear);
  }
  layout->addWidget(buttons);
}

void CategoryDialog::_on_ok() {
  const int row = list_widget_->currentRow();
  // With no current row this returns without closing, so OK does nothing until a category is
  // picked.
  if (row < 0 || static_cast<std::size_t>(row) >= ALL_CATEGORIES.size()) return;
  selected_code_ = ALL_CATEGORIES[static_cast<std::size_t>(row)].code;
  accept();
}

void CategoryDialog::_on_clear() {
  clear_requested_ = true;
  accept();
}

}  // namespace corvanta
