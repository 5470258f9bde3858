#include "ui/discrepancy_colors.h"

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "core/amounts.h"
#include "table/ops.h"
#include "ui/main_window.h"

namespace corvanta {
namespace {

// Every comparison is strictly above its threshold, the contract amount's too (exceeds_tolerance).
constexpr double MAJOR_GAP = 0.10;
constexpr double MINOR_GAP = 0.05;
constexpr double LEDGER_WITHOUT_CONTRACT = 1.0;

// The signed sum of column `month` per customer id (column 0); empty without the month.
std::map<std::string, double> sums_by_customer(const Table* pivot, const MonthLabel& month) {
  std::map<std::string, double> sums;
  if (pivot == nullptr || pivot->cols() == 0) return sums;
  const std::optional<std::size_t> col = pivot->find(month);
  if (!col) return sums;
  // Ids are texts after healing; grouping by the cell avoids making a string per row. A pivot's
  // rows come by customer, so each run of one id adds into the sum found once for the run.
  std::unordered_map<Value, CompensatedSum, ValueKeyHash, ValueKeyEqual> running;
  const Cells& ids = pivot->column(0);
  const Cells& amounts = pivot->column(*col);
  CompensatedSum* current = nullptr;
  for (std::size_t r = 0; r < pivot->rows(); ++r) {
    if (current == nullptr || !(ids[r] == ids[r - 1])) current = &running[ids[r]];
    current->add(amounts[r].to_double());
  }
  for (const auto& [id, sum] : running) sums.emplace(text_form_string(id), sum.value());
  return sums;
}

std::optional<QColor> tint_for(double c_val, double l_val) {
  if (exceeds_tolerance(c_val)) {
    const double diff_pct = std::fabs(l_val - c_val) / std::fabs(c_val);
    if (diff_pct > MAJOR_GAP) return DISCREPANCY_MAJOR_BG;
    if (diff_pct > MINOR_GAP) return DISCREPANCY_MINOR_BG;
    return std::nullopt;
  }
  if (std::fabs(l_val) > LEDGER_WITHOUT_CONTRACT) return DISCREPANCY_MAJOR_BG;
  return std::nullopt;
}

}  // namespace

DiscrepancyColors discrepancy_colors(const Table* p_c, const Table* p_l, const MonthLabel& month) {
  const std::map<std::string, double> contract_sums = sums_by_customer(p_c, month);
  DiscrepancyColors colors;
  if (contract_sums.empty()) return colors;
  const std::map<std::string, double> ledger_sums = sums_by_customer(p_l, month);
  for (const auto& [c_id, c_val] : contract_sums) {
    const auto ledger = ledger_sums.find(c_id);
    const double l_val = ledger == ledger_sums.end() ? 0.0 : ledger->second;
    if (const std::optional<QColor> tint = tint_for(c_val, l_val)) colors.emplace(c_id, *tint);
  }
  return colors;
}

std::shared_ptr<const DiscrepancyColors> DiscrepancyCache::colors(const Table* p_c,
                                                                 const Table* p_l,
                                                                 const MonthLabel& month) {
  const auto share = [&month](const Table* pivot) {
    if (pivot == nullptr || pivot->cols() == 0) return Table{};
    std::vector<std::size_t> read{0};
    if (const auto col = pivot->find(month)) read.push_back(*col);
    return pivot->select_columns(read);
  };
  const auto same = [](const Table& held, const Table& now) {
    if (held.cols() != now.cols()) return false;
    for (std::size_t c = 0; c < held.cols(); ++c) {
      if (&held.column(c) != &now.column(c)) return false;
    }
    return true;
  };
  Table contracts = share(p_c);
  Table ledger = share(p_l);
  if (colors_ == nullptr || month != month_ || !same(contracts_, contracts) ||
      !same(ledger_, ledger)) {
    colors_ = std::make_shared<const DiscrepancyColors>(discrepancy_colors(p_c, p_l, month));
    month_ = month;
    contracts_ = std::move(contracts);
    ledger_ = std::move(ledger);
  }
  return colors_;
}

DiscrepancyColors MainWindow::_compute_discrepancy_colors(const MonthLabel& highlight_m) const {
  return discrepancy_colors(p_c ? &*p_c : nullptr, p_l ? &*p_l : nullptr, highlight_m);
}

}  // namespace corvanta
