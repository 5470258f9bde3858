#pragma once
// The application's wait cursor for the length of a scope, restored however the scope ends.

#include <QApplication>
#include <QCursor>

#include "core/task_pool.h"

namespace corvanta {

// When the outermost one ends, the window's work is done: what it freed is given back to the
// system then, in the background.
class WaitCursor {
 public:
  WaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++depth();
  }
  ~WaitCursor() {
    QApplication::restoreOverrideCursor();
    if (--depth() == 0) return_free_memory_soon();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  // Only the GUI thread shows the cursor.
  static int& depth() {
    static int busy = 0;
    return busy;
  }
};

}  // namespace corvanta
