#pragma once
// "Export to Excel" pressed on a running window, and the message box it answered with.

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <memory>
#include <optional>

#include "ui/handler_fixture.h"
#include "ui/main_window.h"

namespace corvanta::testing {

struct ExportBox {
  QString title;
  QString text;
};

// Presses "Export to Excel" and returns the box it showed, which is then closed.
inline std::optional<ExportBox> export_from(MainWindow& window) {
  auto box = std::make_shared<std::optional<ExportBox>>();
  when_dialog_opens([box](QDialog& dialog) {
    if (auto* message = qobject_cast<QMessageBox*>(&dialog)) {
      *box = ExportBox{message->windowTitle(), message->text()};
      message->accept();
    }
  });
  window.btn_export->click();
  return *box;
}

}  // namespace corvanta::testing
