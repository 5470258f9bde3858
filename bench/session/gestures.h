#pragma once
// The user's gestures on the running main window, driven as a user would: a selector changed, a
// drop-down row clicked, a dialog's button pressed. Each gesture prints its time as a line
// "[session] <step> <milliseconds>", measured from the click until the views have repainted.
//
// What a gesture picks on its first call (the drop-down row, the category cell, the ledger line)
// is kept, so every later call repeats the same gesture on the same figures, and each call leaves
// the window as it found it (a change is undone by the same gesture).

#include <QString>
#include <filesystem>
#include <string_view>

namespace corvanta {
class MainWindow;
}

namespace corvanta::bench {

// "[session] <step> <value>" on standard output, flushed.
void report(std::string_view step, double ms);
void report_kb(std::string_view step, long kb);

// Prints why to standard error and ends the process with status 2.
[[noreturn]] void fail(std::string_view why);

class Gestures {
 public:
  explicit Gestures(MainWindow& window) : window_(window) {}

  // The highlight month and the range start each moved one month, then both moved back: four
  // view updates ("update_views").
  void update_views();
  // A ticked account of the Ledger MS drop-down unticked ("dropdown_untick"), then ticked again
  // ("dropdown_tick"), with its popup open.
  void dropdown_toggle();
  // A category override set on a Ledger MS cell, then cleared ("category_override" twice).
  void category_override();
  // A ledger line assigned to another contract of its customer, then the assignment cleared
  // ("ledger_assignment" twice).
  void ledger_assignment();

  struct Export {
    double ms;                   // from the call to its message box
    std::filesystem::path file;  // the workbook written
  };
  // The export up to its message box, which is then closed; prints nothing.
  [[nodiscard]] Export export_workbook();

 private:
  MainWindow& window_;
  int dropdown_row_ = -1;
  QString override_customer_, override_contract_, override_month_;
  QString assigned_customer_, assigned_ref_;
};

}  // namespace corvanta::bench
