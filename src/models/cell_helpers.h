#pragma once
// Standard-item cells of the dialogs' tables: money cells, bold cells, read-only cells.

#include <QStandardItem>

#include "core/amounts.h"

namespace corvanta {

struct AmountItemOptions {
  const char* fmt = ",.0f";
  double threshold = AMOUNT_TOLERANCE;  // blank below it; coloured beyond it
  bool bold = false;
  bool total_bg = false;
};

// The same item with its own font made bold (family, size and slant kept).
QStandardItem* _bold(QStandardItem* item);
// The same item without Qt::ItemIsEditable; every other flag kept.
QStandardItem* _no_edit(QStandardItem* item);
// A new read-only money cell, right-aligned and vertically centred: `val` formatted with
// options.fmt when |val| >= threshold (else blank), green above threshold, red below -threshold.
// The caller owns the item.
[[nodiscard]] QStandardItem* _amount_item(double val, const AmountItemOptions& options = {});

}  // namespace corvanta
