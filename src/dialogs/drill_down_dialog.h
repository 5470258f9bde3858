#pragma once
// The contracts behind one figure of the MRR summary, with their month-over-month ledger change
// in every visible month and a total row. A double-click on a number opens the ledger postings
// behind it.

#include <QDialog>
#include <QModelIndex>
#include <QTreeView>
#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "table/table.h"

namespace corvanta {

class DrillDownDialog : public QDialog {
  Q_OBJECT

 public:
  // Null tables count as empty. Only the ledger rows are kept beyond construction.
  DrillDownDialog(CategoryCode category_code, const MonthLabel& clicked_month,
                  const CategoryMap& category_map, const Table* p_l_diff,
                  const std::vector<MonthLabel>& visible_months, const Table* df_ledger,
                  QWidget* parent = nullptr);

  [[nodiscard]] QTreeView* tree_view() const { return tree_view_; }

 private:
  void _on_cell_double_clicked(const QModelIndex& index);

  Table _df_ledger;
  QTreeView* tree_view_ = nullptr;
};

}  // namespace corvanta
