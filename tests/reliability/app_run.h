#pragma once
// The program's real start-up, run in-process in a working folder of the test's own, with an
// optional act on the shown window before it is closed as a user would close it.

#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvanta {
class MainWindow;
}

namespace corvanta::testing {

struct AppRun {
  int status = -1;
  bool window_shown = false;
  // No application override cursor was left set once the act had run.
  bool cursor_restored = false;
  std::vector<std::string> out;
  std::vector<std::string> err;
  // Qt warnings and criticals other than the offscreen platform's own notes.
  QStringList qt_warnings;
};

using WindowAct = std::function<void(MainWindow&)>;

// Starts the program in `workdir`, runs `act` once the event loop has ticked, closes the window
// and returns what the run printed. The working directory is restored afterwards, even when `act`
// removed it.
[[nodiscard]] AppRun run_app(const std::filesystem::path& workdir, const WindowAct& act = {});

// The data-store and pipeline lines of a run ("--- [...] ... ---" and "Data Load Error: ..."),
// without the timing lines.
[[nodiscard]] std::vector<std::string> data_lines(const std::vector<std::string>& out);

// Standard error without the stack traces printed under its failure lines.
[[nodiscard]] std::vector<std::string> without_stack_traces(const std::vector<std::string>& err);

// Every "Failure in ..." line of `err` is followed by a stack trace header and at least one frame.
[[nodiscard]] bool each_failure_has_a_trace(const std::vector<std::string>& err);

// True when some line of `lines` contains `text`.
[[nodiscard]] bool any_line_has(const std::vector<std::string>& lines, const std::string& text);

}  // namespace corvanta::testing
