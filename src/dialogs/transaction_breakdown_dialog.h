#pragma once
// The ledger postings behind one (customer, contract, month) number of the drill-down, with the
// postings of the calendar month before, both months' totals and their difference.

#include <QDialog>
#include <QTreeView>
#include <string>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

class TransactionBreakdownDialog : public QDialog {
  Q_OBJECT

 public:
  TransactionBreakdownDialog(const std::string& customer_id, const std::string& contract_id,
                             const MonthLabel& clicked_month, const Table& df_ledger,
                             QWidget* parent = nullptr);

  [[nodiscard]] QTreeView* tree_view() const { return tree_view_; }

 private:
  QTreeView* tree_view_ = nullptr;
};

}  // namespace corvanta
