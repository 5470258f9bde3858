// The real program, started in-process in the current working folder, driven through the user's
// gestures once its event loop runs. bench/run_benchmarks.sh runs it. Every figure is a line
// "[session] <step> <value>": milliseconds, or kilobytes for the steps ending in _kb.
//
//   corvanta_session start
//       start-up only (the program prints its timing lines), then close
//   corvanta_session gestures <rounds> [step...]
//       start-up, then <rounds> rounds of every gesture (or only the named ones: update_views,
//       dropdown_toggle, category_override, ledger_assignment, export); each round moves the
//       highlight and the range start and back, unticks and ticks a Ledger MS account, sets and
//       clears a category override, makes and clears an assignment, and exports; after each
//       round "round_rss_kb", the memory resident then. "gestures 10 ledger_assignment" makes
//       20 assignments.
//   corvanta_session export_floor <runs>
//       start-up, one export with its libxlsxwriter calls recorded ("floor_cells": how many
//       cells it wrote), then <runs> times the export ("export") and the recording replayed with
//       bare libxlsxwriter calls ("export_floor"), in turn
//
// Every mode ends with "end_rss_kb" (resident before the window closes) and "peak_rss_kb" (the
// most the process held). A recording holds every cell of the export, so export_floor's memory
// says nothing about the program's.

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "session/gestures.h"
#include "session/resident_memory.h"
#include "session/xlsx_recording.h"
#include "startup.h"
#include "ui/main_window.h"

namespace corvanta::bench {
namespace {

void remove_file(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

void run_rounds(MainWindow& window, int rounds, const std::vector<std::string>& only) {
  const auto wanted = [&only](std::string_view step) {
    return only.empty() || std::find(only.begin(), only.end(), step) != only.end();
  };
  Gestures gestures(window);
  for (int round = 0; round < rounds; ++round) {
    if (wanted("update_views")) gestures.update_views();
    if (wanted("dropdown_toggle")) gestures.dropdown_toggle();
    if (wanted("category_override")) gestures.category_override();
    if (wanted("ledger_assignment")) gestures.ledger_assignment();
    if (wanted("export")) {
      const Gestures::Export exported = gestures.export_workbook();
      report("export", exported.ms);
      remove_file(exported.file);
    }
    report_kb("round_rss_kb", current_rss_kb());
  }
}

void run_export_floor(MainWindow& window, int runs) {
  Gestures gestures(window);
  XlsxRecording recording;
  std::filesystem::path recorded_file;
  {
    XlsxRecorder recorder;
    recorded_file = gestures.export_workbook().file;
    recording = recorder.finish();
  }
  report_kb("floor_cells", static_cast<long>(recording.cells));
  const std::filesystem::path replayed = std::filesystem::current_path() / "export_floor.xlsx";
  for (int i = 0; i < runs; ++i) {
    const Gestures::Export exported = gestures.export_workbook();
    report("export", exported.ms);
    remove_file(exported.file);
    const double floor_ms = replay(recording, replayed);
    if (i == 0 && !same_size(recorded_file, replayed)) {
      fail(
          "the replayed workbook differs from the export's: the export makes a libxlsxwriter "
          "call that bench/CMakeLists.txt does not wrap");
    }
    report("export_floor", floor_ms);
    remove_file(replayed);
  }
  remove_file(recorded_file);
}

}  // namespace
}  // namespace corvanta::bench

int main(int argc, char** argv) {
  using namespace corvanta;
  using namespace corvanta::bench;
  const std::string mode = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  if (!(mode == "start" || ((mode == "gestures" || mode == "export_floor") && count > 0))) {
    std::fprintf(stderr,
                 "usage: corvanta_session start | gestures <rounds> [step...] | "
                 "export_floor <runs>\n");
    return 2;
  }
  const std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
  int qt_argc = 1;
  const StartupSeam seam{[&](MainWindow& window) {
    try {
      if (mode != "start") {
        window.show();
        QApplication::processEvents();
      }
      if (mode == "gestures") run_rounds(window, count, only);
      if (mode == "export_floor") run_export_floor(window, count);
    } catch (const std::exception& error) {
      fail(error.what());
    }
    report_kb("end_rss_kb", current_rss_kb());
    window.close();
  }};
  const int status = run_startup(qt_argc, argv, seam);
  report_kb("peak_rss_kb", peak_rss_kb());
  return status;
}
