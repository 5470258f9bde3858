#pragma once
// The discrepancy tint: customers whose contract and ledger amounts disagree in one month.

#include <QColor>
#include <memory>

#include "core/types.h"
#include "models/tree_builder.h"
#include "table/table.h"

namespace corvanta {

// Ledger off the contracts by more than 10 % (or ledger revenue without contract revenue), and
// by more than 5 % up to 10 %.
inline const QColor DISCREPANCY_MAJOR_BG{150, 100, 100};
inline const QColor DISCREPANCY_MINOR_BG{155, 120, 50};

// Customer id (column 0) -> tint, comparing per customer the sums of column `month` of the
// contract pivot and the ledger pivot. Customers come from the contract side only; a pivot that
// is absent or lacks the month contributes no sums.
[[nodiscard]] DiscrepancyColors discrepancy_colors(const Table* p_c, const Table* p_l,
                                                   const MonthLabel& month);

// The tint of the last pivots and month asked about, made again only when one of them changed.
// It keeps a share of the columns it read, so a pivot that was replaced is never taken for the
// one it knows. Asking happens on the GUI thread; the tint it lacks is made wherever the
// request goes, and handed back with remember().
class DiscrepancyCache {
 public:
  // What a tint is made of: the month and shares of the two columns of each pivot it reads,
  // with the tint when the cache already held it.
  struct Request {
    Table contracts;
    Table ledger;
    MonthLabel month;
    std::shared_ptr<const DiscrepancyColors> held;
    // The held tint, or one made now from the shares (on any thread).
    [[nodiscard]] std::shared_ptr<const DiscrepancyColors> colors() const;
  };

  [[nodiscard]] Request request(const Table* p_c, const Table* p_l, const MonthLabel& month) const;
  // Keeps the tint made for `request` unless it was the one held.
  void remember(Request request, std::shared_ptr<const DiscrepancyColors> colors);

 private:
  Table contracts_;
  Table ledger_;
  MonthLabel month_;
  std::shared_ptr<const DiscrepancyColors> colors_;
};

}  // namespace corvanta
