/*
 * Widens tree columns from the size hints of one row, and does nothing when the tree has no model
 * or no rows.
 */
#include "ui/column_fit.h"

#include <QHeaderView>
#include <QTreeView>

namespace corvanta {

void fit_columns_to_total_row(QTreeView& tree) {
  const QAbstractItemModel* model = tree.model();
  if (model == nullptr) return;
  const int last = model->rowCount() - 1;
  if (last < 0) return;
  QHeaderView* header = tree.header();
  constexpr int kPadding = 12;  // the delegate's text margins
  for (int column = 1; column < model->columnCount(); ++column) {
    // A hint of 80 needs 92, so a section of 90 grows and one of 100 stays.
    const int needed = tree.sizeHintForIndex(model->index(last, column)).width() + kPadding;
    if (needed > header->sectionSize(column)) header->resizeSection(column, needed);
  }
}

}  // namespace corvanta
