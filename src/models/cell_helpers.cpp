/*
 * Adjusts standard items in place and hands the same pointer back, so the helpers can be nested
 * around a new item.
 */
#include "models/cell_helpers.h"

#include <QFont>
#include <cmath>

#include "models/number_format.h"
#include "models/palette.h"

namespace corvanta {

QStandardItem* _bold(QStandardItem* item) {
  QFont font = item->font();
  font.setBold(true);
  item->setFont(font);
  return item;
}

QStandardItem* _no_edit(QStandardItem* item) {
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

QStandardItem* _amount_item(double val, const AmountItemOptions& options) {
  const QString text =
      std::fabs(val) >= options.threshold ? format_number(val, options.fmt) : QString();
  auto* item = _no_edit(new QStandardItem(text));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (options.bold) _bold(item);
  if (options.total_bg) item->setBackground(QBrush(SUMMARY_TOTAL_BG));
  // Both colour tests are strict while the text test includes the threshold: a value of exactly
  // 0.5 with threshold 0.5 is shown but keeps the default colour.
  if (val > options.threshold) {
    item->setForeground(QBrush(SUMMARY_POS_FG));
  } else if (val < -options.threshold) {
    item->setForeground(QBrush(SUMMARY_NEG_FG));
  }
  return item;
}

}  // namespace corvanta
