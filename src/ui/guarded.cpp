/*
 * Turns whatever the work throws into a report and false, since an exception leaving a noexcept
 * function ends the program.
 */
#include "ui/guarded.h"

#include <exception>

#include "core/console.h"

namespace corvanta {

bool guarded(std::string_view where, const std::function<void()>& work) noexcept {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    report_exception(where, e);
  } catch (...) {
    report_unknown_exception(where);
  }
  return false;
}

}  // namespace corvanta
