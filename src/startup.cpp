#include "startup.h"

#include <cxxabi.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "core/console.h"
#include "core/definitions.h"
#include "core/stack_trace.h"
#include "core/timing.h"
#include "ui/main_window.h"

namespace corvanta {
namespace {

constexpr std::string_view DATA_LIBRARIES_LABEL = "[timing] data libraries (tables, SQLite, time):";
constexpr std::string_view GUI_LIBRARY_LABEL = "[timing] GUI library (Qt Widgets, Gui, Core):";
constexpr std::string_view APPLICATION_LABEL = "[timing] QApplication():";
constexpr std::string_view WINDOW_LABEL = "[timing] MainWindow() (incl. initial_load):";
constexpr std::string_view SHOW_LABEL = "[timing] window.show():";
constexpr std::string_view FIRST_TICK_LABEL = "[timing] first event-loop tick (≈ first paint):";
constexpr std::string_view FIRST_TICK_ENDING = " ms TOTAL since process start";

constexpr double FALLBACK_DPI = 96.0;

// Process start and the end of the data libraries' start-up: the references of timing lines
// 1, 6 and 2.
double T0 = 0.0;
double T_AFTER_DATA_IMPORTS = 0.0;

void print_step(std::string_view label, std::size_t width, double milliseconds) {
  print_timing(pad_label(label, width), milliseconds);
}

void _first_event_tick() {
  print_timing(pad_label(FIRST_TICK_LABEL, 49), _ms(T0), FIRST_TICK_ENDING);
}

// The allocator keeps what a thread frees in that thread's heap for its next allocations, and
// the pool's workers each take one: freed pivot columns then lay idle in heaps that the next
// gesture's workers did not use. Four heaps bound that (a session of gestures on a large book
// peaked at 1.1 GB resident instead of 1.5 GB) without the workers waiting on one another.
constexpr int MALLOC_HEAPS = 4;

// The table layer needs no start-up; SQLite, the local time zone and the allocator do.
void bring_up_data_libraries() {
  if (const int rc = sqlite3_initialize(); rc != SQLITE_OK) {
    throw std::runtime_error(std::string("SQLite could not start: ") + sqlite3_errstr(rc));
  }
  tzset();
  (void)mallopt(M_ARENA_MAX, MALLOC_HEAPS);
}

void raise_default_font() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : FALLBACK_DPI;
  QApplication::setFont(raised_application_font(QApplication::font(), dpi));
}

std::string current_exception_description() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "terminate called without an active exception";
  int status = 0;
  char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string text = (status == 0 && readable != nullptr) ? readable : type->name();
  std::free(readable);
  try {
    throw;
  } catch (const std::exception& e) {
    text.append(": ").append(e.what());
  } catch (...) {
  }
  return text;
}

// Runs where the failure left the stack (an uncaught exception is not unwound first), so the
// trace shows where it was thrown.
[[noreturn]] void report_fatal_failure() {
  print_error("Fatal failure: " + current_exception_description());
  print_error("Stack trace:");
  StackTrace::here().print();
  std::_Exit(1);
}

}  // namespace

QFont raised_application_font(QFont font, double logical_dpi) {
  int points = font.pointSize();
  if (points <= 0 && font.pixelSize() > 0) {
    const double dpi = logical_dpi > 0.0 ? logical_dpi : FALLBACK_DPI;
    points = std::max(1, qRound(font.pixelSize() * 72.0 / dpi));
  }
  if (points > 0) font.setPointSize(points + FONT_SIZE_OFFSET);
  return font;
}

void install_failure_handler() { std::set_terminate(&report_fatal_failure); }

int run_startup(int& argc, char** argv, const StartupSeam& seam) {
  // 1. Process start.
  T0 = monotonic_seconds();
  install_failure_handler();
  // Without a reader on standard output the lines are lost, not the process.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails with "File too large" and is reported like a full
  // disk, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);

  // 2. Data libraries.
  bring_up_data_libraries();
  print_step(DATA_LIBRARIES_LABEL, 50, _ms(T0));

  // 3. GUI library: Qt is linked dynamically and initialised by the loader before the entry
  // point, so this line shows only what is left of its start-up.
  T_AFTER_DATA_IMPORTS = monotonic_seconds();
  print_step(GUI_LIBRARY_LABEL, 51, _ms(T_AFTER_DATA_IMPORTS));

  // 4. Shared definitions (colours, brushes, tables) are constants made before the entry point;
  // fonts are made on demand once the application font is raised.

  // 5. Application object.
  double t = monotonic_seconds();
  QApplication app(argc, argv);
  print_step(APPLICATION_LABEL, 49, _ms(t));

  // 6. Application font.
  raise_default_font();

  // 7. Main window, start-up data pipeline included.
  t = monotonic_seconds();
  MainWindow window;
  print_step(WINDOW_LABEL, 49, _ms(t));

  // 8. Show.
  t = monotonic_seconds();
  window.show();
  print_step(SHOW_LABEL, 49, _ms(t));

  // 9. First pass of the event loop.
  QTimer::singleShot(0, &_first_event_tick);
  if (seam.after_first_tick) {
    QTimer::singleShot(0, &window, [&window, &seam] { seam.after_first_tick(window); });
  }

  // 10. Event loop; its result is the exit status.
  return QApplication::exec();
}

}  // namespace corvanta
