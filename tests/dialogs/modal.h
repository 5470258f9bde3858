#pragma once
// Drives a modal dialog from the test: `act` runs on the widget that the next modal loop shows.
// Whatever `act` leaves open is rejected afterwards, so a failing test never hangs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace corvanta::testing {

inline void when_modal_opens(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      ADD_FAILURE() << "no modal widget open";
      return;
    }
    act(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) {
      dialog->reject();
    }
  });
}

// The push button below `parent` whose text is `text`, or nullptr.
inline QPushButton* find_button(const QWidget* parent, const QString& text) {
  for (QPushButton* button : parent->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Runs `dialog` modally with `act` applied to it; returns the result of exec().
inline int exec_with(QDialog& dialog, std::function<void(QWidget*)> act) {
  when_modal_opens(std::move(act));
  return dialog.exec();
}

// Runs `gesture` and returns the title of the modal dialog it opened, which is then closed, or
// nothing when it opened none.
inline std::optional<QString> modal_opened_by(const std::function<void()>& gesture) {
  std::optional<QString> title;
  bool checked = false;
  QTimer::singleShot(0, [&] {
    checked = true;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    title = modal->windowTitle();
    modal->close();
  });
  gesture();
  while (!checked) QApplication::processEvents();
  return title;
}

}  // namespace corvanta::testing
