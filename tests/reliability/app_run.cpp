/*
 * Runs the program's real start-up inside the test process and gathers its exit status, both
 * output streams as lines and Qt's warnings. run_app swaps process-wide state for the length of a
 * run: the working directory, the message handler, stdout, stderr and the pointer to the warning
 * list. Two runs must therefore not overlap. The functions after it work on the gathered lines
 * alone and keep their order.
 */
#include "reliability/app_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <algorithm>

#include "startup.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/stream_to_file.h"

namespace corvanta::testing {
namespace {

// Qt's message handler is a plain function without a context argument, so the list of the current
// run has to be reachable from here. It is null outside a run.
QStringList* collected_warnings = nullptr;

void collect_qt_warnings(QtMsgType type, const QMessageLogContext& /*context*/,
                         const QString& msg) {
  // The offscreen platform cannot raise windows or pass on size hints; no fault of the program.
  if (msg.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (collected_warnings != nullptr) collected_warnings->append(msg);
}

// The offscreen platform, also when the test runs outside CTest; and a runtime folder, which
// root shells and CI runners lack and Qt warns about at start-up.
void prepare_test_platform() {
  // Qt reads this when the application object is created, so it must be set before run_startup. A
  // platform chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const std::string dir = "/tmp/corvanta-test-runtime-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
}

}  // namespace

AppRun run_app(const std::filesystem::path& workdir, const WindowAct& act) {
  prepare_test_platform();
  // Lives outside the block below, so the folder outlasts both redirections into it. It is also
  // apart from workdir, which the act may remove.
  const TempDir logs;
  AppRun run;
  {
    const ScopedWorkingDir cwd(workdir);
    char name[] = "corvanta";
    char* argv[] = {name, nullptr};
    int argc = 1;

    // The list is set before the handler goes in and cleared after it comes out, so the handler
    // finds it for the whole run.
    collected_warnings = &run.qt_warnings;
    const QtMessageHandler previous = qInstallMessageHandler(&collect_qt_warnings);
    StreamToFile out(stdout, logs.path() / "out.txt");
    StreamToFile err(stderr, logs.path() / "err.txt");
    // Visibility is read before the act, which may change it, and the cursor after the act but
    // before the close.
    const StartupSeam seam{[&run, &act](MainWindow& window) {
      run.window_shown = window.isVisible();
      if (act) act(window);
      run.cursor_restored = QApplication::overrideCursor() == nullptr;
      window.close();
    }};
    run.status = run_startup(argc, argv, seam);
    // Read only after start-up has returned, so lines printed while shutting down are included.
    run.out = out.finish();
    run.err = err.finish();
    qInstallMessageHandler(previous);
    collected_warnings = nullptr;
  }
  return run;
}

std::vector<std::string> data_lines(const std::vector<std::string>& out) {
  std::vector<std::string> lines;
  std::copy_if(out.begin(), out.end(), std::back_inserter(lines), [](const std::string& line) {
    return line.starts_with("--- [") || line.starts_with("Data Load Error: ");
  });
  return lines;
}

namespace {

// A frame as glibc writes it: "module(function+offset)[address]", or the address alone.
bool is_frame_line(const std::string& line) {
  // The part before the bracket is optional: "app(main+0x1d)[0x4011d6]" and "[0x4011d6]" both
  // match. Static, so the pattern is compiled once.
  static const QRegularExpression frame(QStringLiteral(R"(^(.*\(.*\))?\[0x[0-9a-f]+\]$)"));
  return frame.match(QString::fromStdString(line)).hasMatch();
}

bool is_trace_header(const std::string& line) { return line.starts_with("Stack trace"); }

}  // namespace

std::vector<std::string> without_stack_traces(const std::vector<std::string>& err) {
  std::vector<std::string> lines;
  std::copy_if(err.begin(), err.end(), std::back_inserter(lines), [](const std::string& line) {
    return !is_trace_header(line) && !is_frame_line(line);
  });
  return lines;
}

bool each_failure_has_a_trace(const std::vector<std::string>& err) {
  for (std::size_t i = 0; i < err.size(); ++i) {
    if (!err[i].starts_with("Failure in ")) continue;
    // The index is added to rather than the size reduced, because an unsigned size below 2 would
    // wrap round. A failure with fewer than two lines after it has no trace. No failures at all
    // gives true.
    if (i + 2 >= err.size() || !is_trace_header(err[i + 1]) || !is_frame_line(err[i + 2])) {
      return false;
    }
  }
  return true;
}

bool any_line_has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace corvanta::testing
