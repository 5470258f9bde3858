#pragma once
// The program's start-up: timing lines, the application object, the raised application font,
// the one main window and the event loop.

#include <QFont>
#include <functional>

namespace corvanta {

class MainWindow;

// Lets a test act on the running window (typically close it) once the event loop has ticked.
struct StartupSeam {
  std::function<void(MainWindow&)> after_first_tick;
};

// Runs the whole start-up and the event loop; returns the event loop's exit status.
[[nodiscard]] int run_startup(int& argc, char** argv, const StartupSeam& seam = {});

// `font` raised by FONT_SIZE_OFFSET points. A font sized in pixels is first converted to the
// nearest whole point size at `logical_dpi`, so every font derived from it later has a point
// size to raise too.
[[nodiscard]] QFont raised_application_font(QFont font, double logical_dpi);

// Makes an uncaught failure print its type, message and the stack at the point of failure on
// standard error and end the process with status 1.
void install_failure_handler();

}  // namespace corvanta
