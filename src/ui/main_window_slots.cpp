// Handlers of the window whose work comes with the view refresh, the editing handlers and the
// export; they are connected from the start so the wiring stands on its own.

#include "ui/main_window.h"

namespace corvanta {

void MainWindow::export_to_excel() {}

void MainWindow::on_category_clicked(const QModelIndex& /*index*/) {}

void MainWindow::on_ledger_ref_double_clicked(const QModelIndex& /*index*/) {}

void MainWindow::on_ledger_context_menu(const QPoint& /*pos*/) {}

void MainWindow::on_summary_double_clicked(const QModelIndex& /*index*/) {}

void MainWindow::_rebuild_backlog_tree(bool /*ignored*/) {}

}  // namespace corvanta
