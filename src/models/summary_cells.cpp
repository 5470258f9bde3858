// What the category rows and the "Net MRR Change" row of the MRR summary answer.

#include "core/amounts.h"
#include "models/font_cache.h"
#include "models/mrr_model.h"
#include "models/number_format.h"
#include "models/palette.h"
#include "models/roles.h"

namespace corvanta::detail {

QVariant MRRModel::summary_amount_data(double v, int role) {
  switch (role) {
    case Qt::DisplayRole:
      return is_negligible(v) ? QString() : format_number(v, ",.0f");
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::ForegroundRole:
      // Signed: the sign picks the colour, strictly beyond the tolerance.
      if (v > AMOUNT_TOLERANCE) return QVariant::fromValue(BR_SUMMARY_POS_FG);
      if (v < -AMOUNT_TOLERANCE) return QVariant::fromValue(BR_SUMMARY_NEG_FG);
      return {};
    default:
      return {};
  }
}

QVariant MRRModel::_summary_row_data(const SummaryRowInfo& d, int col, int role) const {
  if (col == 0) return role == Qt::DisplayRole ? QVariant(d.label) : QVariant();
  const std::optional<double> v = month_value(d.amounts, col);
  if (!v || month_of(col) == nullptr) return {};
  // Blank cells answer these too, so a double-click anywhere on the row opens the drill-down.
  if (role == ROLE_CATEGORY_CODE) return d.code;
  if (role == ROLE_MONTH) return _month_texts[col - 1];
  return summary_amount_data(*v, role);
}

QVariant MRRModel::_summary_total_data(const SummaryTotalInfo& d, int col, int role) const {
  const std::optional<double> v = month_value(d.totals_by_month, col);
  if (col != 0 && !v) return {};
  if (role == Qt::BackgroundRole) return QVariant::fromValue(BR_SUMMARY_TOTAL_BG);
  if (role == Qt::FontRole) return QVariant::fromValue(_qfont(true, false));
  if (col == 0) return role == Qt::DisplayRole ? QStringLiteral("Net MRR Change") : QVariant();
  return summary_amount_data(*v, role);
}

}  // namespace corvanta::detail
