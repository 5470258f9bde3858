// What the customer, contract, month and total rows of the backlog tree answer.

#include <array>
#include <string_view>
#include <utility>

#include "core/amounts.h"
#include "models/font_cache.h"
#include "models/mrr_model.h"
#include "models/number_format.h"
#include "models/palette.h"

namespace corvanta::detail {
namespace {

QVariant left_aligned() {
  return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
}

QString amount_text(double v) { return format_number(v, ",.2f"); }

QString blank_below_tolerance(double v) { return is_negligible(v) ? QString() : amount_text(v); }

// Backlog tree column -> info key of the amount it shows.
constexpr std::array<std::pair<int, std::string_view>, 3> BACKLOG_COL_KEYS{{
    {1, "tcv"},
    {2, "billed"},
    {3, "remaining"},
}};

// The info key a backlog column shows, or nullptr for column 0 and beyond column 3.
const std::string_view* column_key(int col) {
  for (const auto& [column, key] : BACKLOG_COL_KEYS) {
    if (column == col) return &key;
  }
  return nullptr;
}

QVariant id_name_text(const QString& id, const QString& name) {
  return QString(id + QStringLiteral(" - ") + name);
}

}  // namespace

QVariant MRRModel::backlog_amount_data(const BacklogAmounts& amounts, int col, int role) {
  const std::string_view* key = column_key(col);
  if (key == nullptr) return {};
  if (role == Qt::DisplayRole) return blank_below_tolerance(amounts.by_key(*key));
  if (role == Qt::TextAlignmentRole) return left_aligned();
  return {};
}

QVariant MRRModel::_backlog_customer_data(const BacklogCustomerInfo& d, int col, int role) const {
  if (col == 0) return role == Qt::DisplayRole ? id_name_text(d.cid, d.cname) : QVariant();
  return backlog_amount_data(d.amounts, col, role);
}

QVariant MRRModel::_backlog_contract_data(const BacklogContractInfo& d, int col, int role) const {
  if (col == 0) return role == Qt::DisplayRole ? id_name_text(d.ctid, d.ctname) : QVariant();
  return backlog_amount_data(d.amounts, col, role);
}

QVariant MRRModel::_backlog_month_data(const BacklogMonthInfo& d, int col, int role) const {
  if (col == 1 || col < 0 || col > 3) return {};
  if (role == Qt::TextAlignmentRole) return left_aligned();
  if (role != Qt::DisplayRole) return {};
  if (col == 0) return d.month;
  // The billed cell blanks a month without billing; the balance is always shown.
  return col == 2 ? blank_below_tolerance(d.amount) : amount_text(d.remaining);
}

QVariant MRRModel::_backlog_total_data(const BacklogTotalInfo& d, int col, int role) const {
  if (col < 0 || col > 3) return {};
  if (role == Qt::BackgroundRole) return QVariant::fromValue(BR_SUMMARY_TOTAL_BG);
  if (role == Qt::FontRole) return QVariant::fromValue(_qfont(true, false));
  if (col != 0) return backlog_amount_data(d.amounts, col, role);
  if (role == Qt::DisplayRole) return QStringLiteral("Total");
  if (role == Qt::TextAlignmentRole) return left_aligned();
  return {};
}

}  // namespace corvanta::detail
