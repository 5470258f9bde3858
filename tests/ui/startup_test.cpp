// The start-up sequence run in-process, as the program runs it, in a working folder of its own;
// the test closes the window once the event loop has ticked, as the user would.

#include "startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "ui/input_files.h"
#include "ui/main_window.h"
#include "ui/stream_to_file.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using testing::ScopedWorkingDir;
using testing::StreamToFile;
using testing::TempDir;

// What one start leaves behind: the exit status, the lines of both streams and what the callback
// saw of the window. If the callback never runs, window_was_shown stays false and both font sizes
// stay 0.
struct StartupRun {
  int status = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
  bool window_was_shown = false;
  QStringList arguments;
  int font_points = 0;
  int platform_font_points = 0;
};

// Runs the start-up once in `workdir` and gathers its results. The stream logs go to a folder of
// their own, so they do not appear among the program's files. `logs` is declared first and so
// destroyed last, after the streams have been put back, also when something throws.
StartupRun start_and_close(const TempDir& workdir, std::vector<std::string> args = {}) {
  const TempDir logs;
  ScopedWorkingDir cwd(workdir.path());
  args.insert(args.begin(), "corvanta");
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so `args` must not change from here until
  // run_startup() has returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  // By C convention argv ends in a null pointer, which argc does not count; argc is therefore
  // taken from `args`.
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());

  StartupRun run;
  StreamToFile out(stdout, logs.path() / "out.txt");
  StreamToFile err(stderr, logs.path() / "err.txt");
  // The values are read here, while the window is open and the application exists. Closing comes
  // last, since isVisible() would be false after it.
  const StartupSeam seam{[&run](MainWindow& window) {
    run.window_was_shown = window.isVisible();
    run.arguments = QCoreApplication::arguments();
    run.font_points = QApplication::font().pointSize();
    run.platform_font_points = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSize();
    window.close();
  }};
  run.status = run_startup(argc, argv.data(), seam);
  run.out = out.finish();
  run.err = err.finish();
  return run;
}

// A timing line: a label of `width` characters that begins with "[timing] " and ends in a colon
// and blanks, then at least seven characters of milliseconds with one decimal, then `ending`.
void expect_timing_line(const std::string& line, int width, const std::string& ending = " ms") {
  SCOPED_TRACE(line);
  const QString text = QString::fromStdString(line);
  const QString label = text.left(width);
  EXPECT_TRUE(label.startsWith("[timing] "));
  EXPECT_TRUE(QRegularExpression("^\\[timing\\] [^ ].*: *$").match(label).hasMatch());
  const QString value = text.mid(width);
  ASSERT_TRUE(value.endsWith(QString::fromStdString(ending)));
  // For example, "   12.3 ms" loses its last three characters and leaves "   12.3", which is just
  // seven characters wide.
  const QString number = value.chopped(static_cast<qsizetype>(ending.size()));
  EXPECT_GE(number.size(), 7);
  EXPECT_TRUE(QRegularExpression("^ *[0-9]+\\.[0-9]$").match(number).hasMatch());
}

// For a label whose text is known: the bytes are compared first, then the label's length in
// characters becomes the width for the layout check.
void expect_timing_line(const std::string& line, const std::string& label,
                        const std::string& ending = " ms") {
  EXPECT_EQ(line.substr(0, label.size()), label);
  expect_timing_line(line, static_cast<int>(QString::fromStdString(label).size()), ending);
}

const std::string WINDOW_LINE = "[timing] MainWindow() (incl. initial_load):      ";
const std::string SHOW_LINE = "[timing] window.show():                          ";
const std::string TICK_LINE = "[timing] first event-loop tick (\u2248 first paint):  ";
const std::string PIPELINE_LINE = "[timing] initial_load (data pipeline only):      ";
const std::string MODELS_LINE = "[timing] update_views (Qt model building):       ";
const std::string LOAD_TOTAL_LINE = "[timing] initial_load total:                     ";

// Lines 1 to 3 open the output, lines 4 to 6 close it; returns what lies between.
std::vector<std::string> expect_framed_by_startup_lines(const std::vector<std::string>& out) {
  // With fewer than six lines the opening and closing groups would overlap. ASSERT macros cannot
  // be used in a function that returns a value, so the failure is added by hand and the empty
  // result makes the caller's size assertion fail too.
  if (out.size() < 6) {
    ADD_FAILURE() << "only " << out.size() << " lines";
    return {};
  }
  // For the opening lines only the layout is checked, by label width; the closing three must also
  // match their label texts.
  expect_timing_line(out[0], 50);
  expect_timing_line(out[1], 51);
  expect_timing_line(out[2], 49);
  const std::size_t n = out.size();
  expect_timing_line(out[n - 3], WINDOW_LINE);
  expect_timing_line(out[n - 2], SHOW_LINE);
  expect_timing_line(out[n - 1], TICK_LINE, " ms TOTAL since process start");
  return {out.begin() + 3, out.end() - 3};
}

// The pipeline's check lines for the sample inputs (one contract pair, nothing stored), then its
// three timing lines.
void expect_pipeline_lines(const std::vector<std::string>& lines) {
  // Asserted, since a shorter list would be indexed past its end.
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[0], "--- [CHECK] Applied 0 ledger assignment(s). ---");
  EXPECT_EQ(lines[1], "--- [CHECK] Category map built for 1 (customer, contract) pairs. ---");
  EXPECT_EQ(lines[2], "--- [CHECK] Loaded 0 manual category override(s). ---");
  expect_timing_line(lines[3], PIPELINE_LINE);
  expect_timing_line(lines[4], MODELS_LINE);
  expect_timing_line(lines[5], LOAD_TOTAL_LINE);
}

TEST(Startup, FirstRunBuildsTheDatabaseAndLaterRunsReuseIt) {
  TempDir workdir;
  testing::write_all_inputs(workdir);

  const StartupRun first = start_and_close(workdir);
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(first.window_was_shown);
  const std::vector<std::string> first_middle = expect_framed_by_startup_lines(first.out);
  // Four lines about creating the database and loading the billing rows, then the six of the
  // pipeline.
  ASSERT_EQ(first_middle.size(), 10U);
  EXPECT_EQ(first_middle[0],
            "--- [CHECK] Database not found. Creating new DB from CSV sources... ---");
  EXPECT_EQ(first_middle[1], "--- [CHECK] Database initialized successfully. ---");
  EXPECT_EQ(first_middle[2],
            "--- [CHECK] Loading contractsbilling.csv into contracts_billing table... ---");
  EXPECT_EQ(first_middle[3], "--- [CHECK] Loaded 1 billing rows. ---");
  expect_pipeline_lines({first_middle.begin() + 4, first_middle.end()});
  EXPECT_TRUE(fs::is_regular_file(workdir.path() / "data_source/mrr_data.db"));

  // The same folder again: the database file left by the first run is what makes this one skip the
  // CSV files, so one line replaces the four.
  const StartupRun later = start_and_close(workdir);
  EXPECT_EQ(later.status, 0);
  const std::vector<std::string> later_middle = expect_framed_by_startup_lines(later.out);
  ASSERT_EQ(later_middle.size(), 7U);
  EXPECT_EQ(later_middle[0], "--- [CHECK] Existing database found. Skipping CSV ingestion. ---");
  expect_pipeline_lines({later_middle.begin() + 1, later_middle.end()});
}

TEST(Startup, MissingBillingInputWarnsAndTheStartGoesOn) {
  TempDir workdir;
  testing::write_ledger_and_contracts(workdir);
  const StartupRun run = start_and_close(workdir);
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> middle = expect_framed_by_startup_lines(run.out);
  // The count is the same as in a normal first run, because two warnings take the place of the two
  // billing lines.
  ASSERT_EQ(middle.size(), 10U);
  EXPECT_EQ(
      middle[2],
      "--- [WARN] data_source/contractsbilling.csv not found; backlog view will be empty. ---");
  EXPECT_EQ(
      middle[3],
      "--- [WARN] Could not read contracts_billing table: no such table: contracts_billing ---");
  expect_pipeline_lines({middle.begin() + 4, middle.end()});
}

TEST(Startup, FailedDataLoadStillShowsTheWindow) {
  TempDir workdir;  // no input files at all
  const StartupRun run = start_and_close(workdir);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.window_was_shown);
  const std::vector<std::string> middle = expect_framed_by_startup_lines(run.out);
  // Four lines leave no room for the pipeline's six, so the load ended early; the window's timing
  // lines still frame them.
  ASSERT_EQ(middle.size(), 4U);
  EXPECT_EQ(middle[0], "--- [CHECK] Database not found. Creating new DB from CSV sources... ---");
  // rfind() with position 0 tests for a prefix, which leaves the reason after the colon open.
  EXPECT_EQ(middle[1].rfind("--- [ERROR] Initial Database Creation Failed: ", 0), 0U);
  EXPECT_EQ(middle[3], "Data Load Error: no such table: ledger");
  bool reported = false;
  for (const std::string& line : run.err) {
    // The description may span several lines, so one mention anywhere is enough.
    reported = reported || line.find("initial_load") != std::string::npos;
  }
  EXPECT_TRUE(reported) << "the failure is described on standard error";
}

TEST(Startup, ArgumentsReachTheApplicationAndTheFontIsRaised) {
  TempDir workdir;
  testing::write_all_inputs(workdir);
  // Qt takes the options it knows out of the argument list; this one is unknown to it and has to
  // remain.
  const StartupRun run = start_and_close(workdir, {"--not-an-option", "data_source"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.arguments, QStringList({"corvanta", "--not-an-option", "data_source"}));
  // pointSize() is -1 for a font sized in pixels, and the sum below would then mean nothing.
  ASSERT_GT(run.platform_font_points, 0);
  EXPECT_EQ(run.font_points, run.platform_font_points + FONT_SIZE_OFFSET);
}

TEST(RaisedApplicationFont, AddsTheOffsetInPoints) {
  // Qt keeps using argc and argv for as long as the application object lives, so both are declared
  // before it.
  int argc = 1;
  char name[] = "corvanta";
  char* argv[] = {name, nullptr};
  const QGuiApplication app(argc, argv);
  struct Case {
    int points;  // 0: sized in pixels
    int pixels;
    double dpi;
    int raised_points;
  };
  // Pixel sizes are turned into points first: 16 px at 96 dpi is 16 * 72 / 96 = 12 pt, raised to
  // 14. 13 px gives 9.75 pt and ends at 12, so the result is rounded, not cut. A dpi of 0 gives
  // the same 14 as 96 dpi does.
  for (const Case& c : {Case{10, 0, 96.0, 12}, Case{9, 0, 144.0, 11}, Case{0, 16, 96.0, 14},
                        Case{0, 13, 96.0, 12}, Case{0, 20, 144.0, 12}, Case{0, 16, 0.0, 14}}) {
    SCOPED_TRACE(std::to_string(c.points) + " pt, " + std::to_string(c.pixels) + " px at " +
                 std::to_string(c.dpi) + " dpi");
    QFont font(QStringLiteral("DejaVu Sans"));
    if (c.points > 0) {
      font.setPointSize(c.points);
    } else {
      font.setPixelSize(c.pixels);
    }
    const QFont raised = raised_application_font(font, c.dpi);
    EXPECT_EQ(raised.pointSize(), c.raised_points);
    // -1 shows that the raised font is sized in points, whichever way the original was.
    EXPECT_EQ(raised.pixelSize(), -1);
    EXPECT_EQ(raised.family(), font.family());
  }
}

TEST(StartupFailureDeathTest, UncaughtFailureEndsWithStatusOneAndItsStack) {
  // The statement runs in a child process, so neither the installed handler nor the exit touches
  // the other tests. The exception is thrown on a thread of its own, where nothing catches it; it
  // therefore ends in std::terminate instead of reaching the test framework.
  EXPECT_EXIT(
      {
        install_failure_handler();
        std::thread([] { throw std::runtime_error("widgets could not be built"); }).join();
      },
      ::testing::ExitedWithCode(1),
      "Fatal failure: std::runtime_error: widgets could not be built.*Stack trace:.*test_startup");
}

}  // namespace
}  // namespace corvanta
