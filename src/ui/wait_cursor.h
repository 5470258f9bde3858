#pragma once
// The application's wait cursor for the length of a scope, restored however the scope ends.

#include <QApplication>
#include <QCursor>

namespace corvanta {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace corvanta
