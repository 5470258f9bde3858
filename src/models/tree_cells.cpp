// What the customer, contract, category, line and total rows of the contract and ledger trees
// answer, per column and role.

#include "models/font_cache.h"
#include "models/mrr_model.h"
#include "models/number_format.h"
#include "models/palette.h"
#include "models/roles.h"

namespace corvanta::detail {
namespace {

// Every amount other than exactly 0 is shown, however small; -0.0 is blank too.
QString amount_text(double amount) {
  return amount == 0.0 ? QString() : format_number(amount, ",.2f");
}

// An unset brush becomes an invalid QVariant, with which a Qt model says that it has nothing for
// the role and leaves the view its default.
QVariant optional_variant(const std::optional<QBrush>& brush) {
  return brush ? QVariant::fromValue(*brush) : QVariant();
}

}  // namespace

// Serves customer and contract rows alike. Column 0 joins id and name, so id 17 and name North
// read "17 - North"; the other columns show the month figures.
QVariant MRRModel::keyed_row_data(const QString& id, const QString& name,
                                  const MonthValues& amounts, const std::optional<QBrush>& brush,
                                  int col, int role) const {
  if (col == 0) {
    if (role == Qt::DisplayRole) return QString(id + QStringLiteral(" - ") + name);
    if (role == Qt::BackgroundRole) return optional_variant(brush);
    return {};
  }
  // A column without a figure answers no role at all, so it gets no tint either.
  const std::optional<double> amount = month_value(amounts, col);
  if (!amount) return {};
  if (role == Qt::DisplayRole) return amount_text(*amount);
  if (role == Qt::BackgroundRole) return optional_variant(brush);
  return {};
}

QVariant MRRModel::_customer_data(const CustomerInfo& d, int col, int role) const {
  return keyed_row_data(d.cid, d.cname, d.month_totals, d.brush, col, role);
}

QVariant MRRModel::_contract_data(const ContractInfo& d, int col, int role) const {
  return keyed_row_data(d.ctid, d.ctname, d.month_totals, d.brush, col, role);
}

// Column 0 is only a caption. The roles that identify a cell by customer, contract and month are
// answered in the month columns alone.
QVariant MRRModel::_category_data(const CategoryInfo& d, int col, int role) const {
  if (col == 0) {
    switch (role) {
      case Qt::DisplayRole:
        return QStringLiteral("Category");
      case Qt::BackgroundRole:
        return QVariant::fromValue(BR_CATEGORY_ROW_BG);
      case Qt::ForegroundRole:
        return QVariant::fromValue(BR_CATEGORY_ROW_FG);
      case Qt::FontRole:
        return QVariant::fromValue(_qfont(true, true));
      default:
        return {};
    }
  }
  const MonthLabel* month = month_of(col);
  if (month == nullptr) return {};
  // Zero means no category. A contract without a code map, a month absent from the map and a
  // stored 0 all end up here and show the dash.
  CategoryCode code = 0;
  if (d.codes) {
    auto it = d.codes->find(*month);
    if (it != d.codes->end()) code = it->second;
  }
  switch (role) {
    case Qt::DisplayRole:
      return code != 0 ? QString::number(code) : QStringLiteral("\u2013");
    case Qt::BackgroundRole:
      return QVariant::fromValue(BR_CATEGORY_ROW_BG);
    case Qt::ForegroundRole:
      // Tested before the manual keys, so a month without a category keeps the zero colour even if
      // it is listed there, and no lookup key is made for it.
      if (code == 0) return QVariant::fromValue(BR_CATEGORY_ZERO_FG);
      if (_manual_keys.contains(OverrideKey{d.cid, d.ctid, *month}))
        return QVariant::fromValue(BR_CATEGORY_MANUAL_FG);
      return QVariant::fromValue(BR_CATEGORY_ROW_FG);
    case Qt::FontRole:
      return code != 0 ? QVariant::fromValue(_qfont(true, false)) : QVariant();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case ROLE_IS_CATEGORY_CELL:
      return true;
    case ROLE_CUSTOMER_ID:
      return QString::fromStdString(d.cid);
    case ROLE_CONTRACT_ID:
      return QString::fromStdString(d.ctid);
    case ROLE_MONTH:
      // Column 0 holds the name, so month texts are shifted by one: column 1 reads entry 0.
      // Columns without a month have already returned above.
      return _month_texts[col - 1];
    default:
      return {};
  }
}

// Assignment roles are answered first and for every column; any other role falls through to the
// part that depends on the column.
QVariant MRRModel::_line_data(const LineInfo& d, int col, int role) const {
  if (d.is_interactive) {
    // Every cell of an assignable line carries what the assignment handlers need.
    switch (role) {
      case ROLE_IS_UNASSIGNED_REF:
        // True for each assignable line, also one that has a contract. Whether it has one is told
        // by ROLE_ASSIGNED_CONTRACT_ID, which is invalid for an unassigned line.
        return true;
      case ROLE_CUSTOMER_ID:
        return d.cid;
      case ROLE_REF_NO:
        return d.ref_text();
      case ROLE_ASSIGNED_CONTRACT_ID:
        return d.assigned_ctid ? QVariant(*d.assigned_ctid) : QVariant();
      case ROLE_CAN_CLEAR:
        return d.can_clear;
      default:
        break;
    }
  }
  if (col == 0) {
    switch (role) {
      case Qt::DisplayRole:
        return d.label();
      case Qt::ToolTipRole:
        return d.tooltip != nullptr ? QVariant(*d.tooltip) : QVariant();
      case Qt::ForegroundRole:
        return d.label_fg != nullptr ? QVariant::fromValue(*d.label_fg) : QVariant();
      case Qt::FontRole:
        return d.italic ? QVariant::fromValue(_qfont(false, true)) : QVariant();
      default:
        return {};
    }
  }
  // Month cells of a line have no colours or font of their own; the styling applies to the label.
  if (role != Qt::DisplayRole) return {};
  const std::optional<double> amount = month_value(d.month_values, col);
  return amount ? QVariant(amount_text(*amount)) : QVariant();
}

// Background and bold font cover the name column and each column that has a sum.
QVariant MRRModel::_total_data(const TotalInfo& d, int col, int role) const {
  const std::optional<double> amount = month_value(d.month_sums, col);
  // Column 0 needs no sum. For the others this return guarantees that the amount read below
  // exists.
  if (col != 0 && !amount) return {};
  switch (role) {
    case Qt::BackgroundRole:
      return QVariant::fromValue(BR_SUMMARY_TOTAL_BG);
    case Qt::FontRole:
      return QVariant::fromValue(_qfont(true, false));
    case Qt::DisplayRole:
      return col == 0 ? QStringLiteral("Total") : amount_text(*amount);
    default:
      return {};
  }
}

}  // namespace corvanta::detail
