// The drill-down behind one MRR-summary cell, and the backlog tree rebuilt by its toggles.

#include <QCheckBox>
#include <QRadioButton>
#include <QTreeView>

#include "dialogs/drill_down_dialog.h"
#include "models/backlog_builder.h"
#include "models/roles.h"
#include "ui/main_window.h"
#include "ui/model_install.h"

namespace corvanta {
namespace {

const Table* table_or_null(const std::optional<Table>& table) { return table ? &*table : nullptr; }

}  // namespace

void MainWindow::on_summary_double_clicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QVariant code = index.data(ROLE_CATEGORY_CODE);
  const QVariant month = index.data(ROLE_MONTH);
  if (!code.isValid() || !month.isValid()) return;
  const std::vector<MonthLabel> visible_months = get_visible_range();

  // The dialog only reads the window's own tables and maps; nothing is refreshed afterwards.
  DrillDownDialog dialog(code.toInt(), month.toString().toStdString(), category_map,
                         table_or_null(p_l_diff), visible_months, table_or_null(_df_l_for_pivot),
                         this);
  dialog.exec();
}

void MainWindow::_rebuild_backlog_tree(bool /*ignored*/) {
  if (!_backlog_df_general) return;
  const bool recurring = rb_backlog_recurring->isChecked();
  const Table* df = table_or_null(recurring ? _backlog_df_recurring : _backlog_df_general);
  const ContractKeySet& remaining =
      recurring ? _backlog_has_remaining_recurring : _backlog_has_remaining_general;

  // Built before it is installed, so a failed build keeps the tree's previous model.
  install_model(*tree_backlog,
                build_backlog_model(df, &remaining, chk_backlog_outstanding->isChecked()));
  for (int col = 0; col < 4; ++col) tree_backlog->resizeColumnToContents(col);
}

}  // namespace corvanta
