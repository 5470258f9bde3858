// The program as it starts for the user, with a test's hand on the window: it makes one stored
// decision through the window's own gestures, leaves a mark in the working folder once the
// decision is stored, and then either stays open (for the test to kill it) or closes. Or it
// presses "Export to Excel", writes the title and text of the box that shows into "export.box"
// and closes.
//
//   reliability_driver close
//   reliability_driver override CUSTOMER CONTRACT MONTH CODE [--then-close]
//   reliability_driver assign CUSTOMER REFERENCE CONTRACT_ROW [--then-close]
//   reliability_driver export
//
// Exit status 0 after a close, 3 when the decision could not be made or no box showed.

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "reliability/decision_gestures.h"
#include "startup.h"
#include "ui/handler_fixture.h"
#include "ui/local_time.h"
#include "ui/main_window.h"

namespace {

constexpr int kDecisionFailed = 3;

QString arg(const std::vector<std::string>& args, std::size_t i) {
  return i < args.size() ? QString::fromStdString(args[i]) : QString();
}

// Makes the decision the arguments ask for; true when the window holds it afterwards.
bool decide(corvanta::MainWindow& window, const std::vector<std::string>& args) {
  using namespace corvanta;
  using namespace corvanta::testing;
  const std::string& what = args.at(0);
  if (what == "override") {
    const CategoryCode code = std::stoi(args.at(4));
    if (!set_override(window, arg(args, 1), arg(args, 2), arg(args, 3), code)) return false;
    return window.manual_override_keys.contains(OverrideKey{args[1], args[2], args[3]});
  }
  if (what == "assign") {
    if (!assign_reference(window, arg(args, 1), arg(args, 2), arg(args, 3))) return false;
    return window.ledger_assignments.contains(AssignmentKey{args[2], args[1]});
  }
  return what == "close";
}

// Presses "Export to Excel"; true when a message box showed, which is then written down.
bool export_and_note_the_box(corvanta::MainWindow& window) {
  bool shown = false;
  corvanta::testing::when_dialog_opens([&shown](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      std::ofstream("export.box") << box->windowTitle().toStdString() << '\n'
                                  << box->text().toStdString() << '\n';
      shown = true;
      box->accept();
    }
  });
  window.btn_export->click();
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return kDecisionFailed;
  const bool exporting = args.front() == "export";
  const bool then_close = args.back() == "--then-close" || args.front() == "close" || exporting;
  if (args.back() == "--then-close") args.pop_back();

  // The fixture's months are visible in the window's default range.
  const corvanta::LocalTimeOverride now(corvanta::testing::fixture_now());
  bool decided = false;
  const corvanta::StartupSeam seam{[&](corvanta::MainWindow& window) {
    if (exporting) {
      decided = export_and_note_the_box(window);
    } else {
      decided = decide(window, args);
      if (decided && args.front() != "close") std::ofstream("decision.stored") << "stored\n";
    }
    if (!decided || then_close) window.close();
  }};
  int app_argc = 1;
  const int status = corvanta::run_startup(app_argc, argv, seam);
  return decided ? status : kDecisionFailed;
}
