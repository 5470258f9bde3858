#include "ui/discrepancy_colors.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "core/amounts.h"
#include "table/ops.h"
#include "table/value_index.h"
#include "ui/main_window.h"

namespace corvanta {
namespace {

// Every comparison is strictly above its threshold, the contract amount's too (exceeds_tolerance).
constexpr double MAJOR_GAP = 0.10;
constexpr double MINOR_GAP = 0.05;
constexpr double LEDGER_WITHOUT_CONTRACT = 1.0;

using SumsByCustomer = std::unordered_map<std::string, double>;

// The signed sum of column `month` per customer id (column 0); empty without the month.
SumsByCustomer sums_by_customer(const Table* pivot, const MonthLabel& month) {
  SumsByCustomer sums;
  if (pivot == nullptr || pivot->cols() == 0) return sums;
  const std::optional<std::size_t> col = pivot->find(month);
  if (!col) return sums;
  // Ids are texts after healing; grouping by the cell avoids making a string per row, and a run
  // of one id on neighbouring rows adds into the sum found once for the run.
  ValueIndex ids_seen;
  std::vector<CompensatedSum> running;
  const Cells& ids = pivot->column(0);
  const Cells& amounts = pivot->column(*col);
  CompensatedSum* current = nullptr;
  for (std::size_t r = 0; r < pivot->rows(); ++r) {
    if (current == nullptr || !(ids[r] == ids[r - 1])) {
      const std::uint32_t id = ids_seen.insert(ids[r]);
      if (id == running.size()) running.emplace_back();
      current = &running[id];
    }
    current->add(amounts[r].to_double());
  }
  sums.reserve(running.size());
  // Two ids of one text form (a number and its digits) keep the sum of the first met.
  for (std::size_t id = 0; id < running.size(); ++id) {
    sums.emplace(text_form_string(ids_seen.values()[id]), running[id].value());
  }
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
  const SumsByCustomer contract_sums = sums_by_customer(p_c, month);
  DiscrepancyColors colors;
  if (contract_sums.empty()) return colors;
  const SumsByCustomer ledger_sums = sums_by_customer(p_l, month);
  for (const auto& [c_id, c_val] : contract_sums) {
    const auto ledger = ledger_sums.find(c_id);
    const double l_val = ledger == ledger_sums.end() ? 0.0 : ledger->second;
    if (const std::optional<QColor> tint = tint_for(c_val, l_val)) colors.emplace(c_id, *tint);
  }
  return colors;
}

DiscrepancyCache::Request DiscrepancyCache::request(const Table* p_c, const Table* p_l,
                                                    const MonthLabel& month) const {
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
  Request out{share(p_c), share(p_l), month, nullptr};
  if (colors_ != nullptr && month == month_ && same(contracts_, out.contracts) &&
      same(ledger_, out.ledger)) {
    out.held = colors_;
  }
  return out;
}

std::shared_ptr<const DiscrepancyColors> DiscrepancyCache::Request::colors() const {
  if (held != nullptr) return held;
  // The shares hold the customer column and the month's, under their names.
  return std::make_shared<const DiscrepancyColors>(discrepancy_colors(&contracts, &ledger, month));
}

void DiscrepancyCache::remember(Request request, std::shared_ptr<const DiscrepancyColors> colors) {
  if (request.held != nullptr || colors == nullptr) return;
  contracts_ = std::move(request.contracts);
  ledger_ = std::move(request.ledger);
  month_ = std::move(request.month);
  colors_ = std::move(colors);
}

DiscrepancyColors MainWindow::_compute_discrepancy_colors(const MonthLabel& highlight_m) const {
  return discrepancy_colors(p_c ? &*p_c : nullptr, p_l ? &*p_l : nullptr, highlight_m);
}

}  // namespace corvanta
