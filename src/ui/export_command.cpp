// The "Export to Excel" button: the workbook of the visible figures, written into the working
// folder, and a message box saying where it went or why it failed.

#include <QMessageBox>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "export/export_workbook.h"
#include "ui/active_rows.h"
#include "ui/local_time.h"
#include "ui/main_window.h"
#include "ui/wait_cursor.h"

namespace corvanta {
namespace {

// The data can hold anything, so the box shows its text as plain text, never as markup.
void show_message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                  const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// What filter_active_rows keeps of a pivot, as row numbers into it instead of a copy.
std::optional<TableRows> active_part(const std::optional<Table>& df,
                                     const std::vector<MonthLabel>& months) {
  if (!df) return std::nullopt;
  return TableRows(df->select_columns(active_columns(*df, months)),
                   active_rows(*df, months, false));
}

}  // namespace

void MainWindow::export_to_excel() {
  std::filesystem::path file;
  std::optional<std::string> failure;
  {
    // Large data takes seconds; the cursor is back before either box appears.
    const WaitCursor wait;
    ExportInputs inputs;
    try {
      inputs.visible_months = get_visible_range();
      inputs.contracts = active_part(p_c, inputs.visible_months);
      inputs.ledger_actuals = active_part(p_l, inputs.visible_months);
      // The same sum-of-absolute-values test as the amount sheets, not the on-screen one.
      inputs.ledger_mom_changes = active_part(p_l_diff, inputs.visible_months);
      inputs.p_l_diff = p_l_diff ? &*p_l_diff : nullptr;
      inputs.category_map = &category_map;
      inputs.backlog_general = _backlog_df_general ? &*_backlog_df_general : nullptr;
      inputs.backlog_recurring = _backlog_df_recurring ? &*_backlog_df_recurring : nullptr;

      // An absolute name that a second export in the same second does not overwrite.
      file = export_file_name(std::filesystem::current_path(), local_now());
    } catch (const std::exception& e) {
      failure = e.what();
      print_export_failure(*failure);
    }
    if (!failure) {
      try {
        export_workbook(inputs, file);  // which says its own failure on standard error
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
  }
  if (failure) {
    show_message(
        this, QMessageBox::Critical, QStringLiteral("Export Failed"),
        QStringLiteral("An error occurred while exporting:\n") + QString::fromStdString(*failure));
    return;
  }
  show_message(
      this, QMessageBox::Information, QStringLiteral("Export Successful"),
      QStringLiteral("Data exported successfully to:\n") + QString::fromStdString(file.string()));
}

}  // namespace corvanta
