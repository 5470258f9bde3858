/*
 * Drives the main window through its selectors, drop-down and dialogs and times each step up to
 * the repaint that the user waits for. A gesture that cannot find its target ends the process
 * through fail(). A modal dialog holds up the code that opened it, so the code that presses its
 * button is queued on a timer beforehand. The override and assignment gestures run two passes per
 * call, set and then clear, and find their line again in each pass from remembered keys.
 */
#include "session/gestures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/definitions.h"
#include "models/roles.h"
#include "support/model_search.h"
#include "ui/checkable_combo_box.h"
#include "ui/main_window.h"

namespace corvanta::bench {
namespace {

// Read from the steady clock, so a change of the system time cannot distort an interval; only the
// difference of two readings means anything.
double now_ms() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The views repaint after a gesture returns; the user sees its result only then.
void settle() { QApplication::processEvents(); }

using testing::find_index;

// Searches the whole widget tree below the parent and needs the exact caption; the first match
// wins and nullptr means none.
QPushButton* find_button(const QWidget& parent, const QString& text) {
  for (QPushButton* button : parent.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Runs `open` (which shows a modal dialog and then does its work); once the dialog is up, `act`
// prepares it and names the button to press. Returns the time from that press to the end of
// `open`, i.e. what the user waits for after the click.
double time_after_dialog(const std::function<void()>& open,
                         const std::function<QString(QDialog&)>& act) {
  double pressed_at = 0.0;
  // Queued before open(), because nothing after open() runs until the dialog has closed. The zero
  // timer fires as soon as an event loop runs, which is the dialog's own.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) fail("no dialog opened");
    const QString button_text = act(*dialog);
    QPushButton* button = find_button(*dialog, button_text);
    if (button == nullptr) fail("no button " + button_text.toStdString());
    // The clock starts after act() has prepared the dialog. If the dialog opens at 1000, the press
    // comes at 1040 and the repaint ends at 1110, the result is 70 ms.
    pressed_at = now_ms();
    button->click();
  });
  open();
  settle();
  return now_ms() - pressed_at;
}

// find() gives a pointer to the stored tree pointer, or null without an entry, hence the two
// dereferences. The model is checked here because callers dereference it at once.
QTreeView& ledger_ms_tree(MainWindow& window) {
  QTreeView* const* tree = window.ledger_trees.find("MS");
  if (tree == nullptr || (*tree)->model() == nullptr) fail("no Ledger MS tree");
  return **tree;
}

std::optional<QModelIndex> assignable_line(MainWindow& window, const QString& customer,
                                           const QString& ref) {
  QTreeView& tree = ledger_ms_tree(window);
  return find_index(*tree.model(), [&](const QModelIndex& i) {
    // Looking at column 0 alone considers each row once.
    if (i.column() != 0 || !i.data(ROLE_IS_UNASSIGNED_REF).toBool()) return false;
    const QString id = i.data(ROLE_CUSTOMER_ID).toString();
    // An empty id must be refused: ledger_assignment() reads an empty assigned_customer_ as
    // "nothing picked yet".
    if (id.isEmpty() || id == "Missing ID" || id == "Missing Info" || id == "Uncategorized") {
      return false;
    }
    // Without a customer the first suitable line is taken and ref is ignored; otherwise both must
    // match.
    return customer.isEmpty() || (id == customer && i.data(ROLE_REF_NO).toString() == ref);
  });
}

}  // namespace

void report(std::string_view step, double ms) {
  std::printf("[session] %s %.1f\n", std::string(step).c_str(), ms);
  std::fflush(stdout);
}

void report_kb(std::string_view step, long kb) {
  std::printf("[session] %s %ld\n", std::string(step).c_str(), kb);
  std::fflush(stdout);
}

// std::exit does not unwind the stack, so destructors of the callers' locals are skipped. Callers
// rely on it not returning and use the checked pointer straight after.
void fail(std::string_view why) {
  std::fprintf(stderr, "corvanta_session: %s\n", std::string(why).c_str());
  std::exit(2);
}

void Gestures::update_views() {
  QComboBox& highlight = *window_.period_selector;
  QComboBox& from = *window_.from_selector;
  // Two entries guarantee that each selector has a neighbour to move to.
  if (highlight.count() < 2 || from.count() < 2) fail("too few months");
  const int highlight_start = highlight.currentIndex();
  const int from_start = from.currentIndex();
  const auto change = [](QComboBox& selector, int target) {
    const double t = now_ms();
    selector.setCurrentIndex(target);
    settle();
    report("update_views", now_ms() - t);
  };
  // Steps back one entry, or forward from the first: index 3 goes to 2, index 0 to 1. The index
  // has to change, since Qt signals no change when the current one is set again.
  change(highlight, highlight_start > 0 ? highlight_start - 1 : highlight_start + 1);
  change(from, from_start > 0 ? from_start - 1 : from_start + 1);
  change(highlight, highlight_start);
  change(from, from_start);
}

void Gestures::dropdown_toggle() {
  CheckableComboBox* const* found = window_.ledger_account_combos.find("MS");
  if (found == nullptr) fail("no Ledger MS drop-down");
  CheckableComboBox& combo = **found;
  auto* model = qobject_cast<QStandardItemModel*>(combo.model());
  if (model == nullptr) fail("drop-down without a standard model");
  // -1 means no row is picked yet. The search starts at row 1, so row 0 is never chosen.
  if (dropdown_row_ < 0) {
    for (int r = 1; r < model->rowCount() && dropdown_row_ < 0; ++r) {
      if (model->item(r)->checkState() == Qt::Checked) dropdown_row_ = r;
    }
    if (dropdown_row_ < 0) fail("no ticked account on the Ledger MS drop-down");
  }
  if (model->item(dropdown_row_)->checkState() != Qt::Checked) fail("the account is not ticked");
  combo.showPopup();
  settle();
  for (const char* step : {"dropdown_untick", "dropdown_tick"}) {
    // Worked out anew in each pass, in viewport coordinates, which is why the event goes to the
    // viewport and not to the view.
    const QPoint at = combo.view()->visualRect(model->index(dropdown_row_, 0)).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, combo.view()->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    const Qt::CheckState before = model->item(dropdown_row_)->checkState();
    const double t = now_ms();
    QApplication::sendEvent(combo.view()->viewport(), &release);
    settle();
    const double elapsed = now_ms() - t;
    // Checked after the time is taken, so the check is not counted; it catches a click that missed
    // the row.
    if (model->item(dropdown_row_)->checkState() == before)
      fail("the click did not toggle the row");
    report(step, elapsed);
  }
  combo.hidePopup();
  settle();
}

void Gestures::category_override() {
  for (const bool clear : {false, true}) {
    QTreeView& tree = ledger_ms_tree(window_);
    // Looked up in each pass, because a model index is good only until the model changes. Empty
    // keys on the first pass accept the first category cell.
    const std::optional<QModelIndex> cell = find_index(*tree.model(), [&](const QModelIndex& c) {
      if (!c.data(ROLE_IS_CATEGORY_CELL).toBool()) return false;
      return override_customer_.isEmpty() ||
             (c.data(ROLE_CUSTOMER_ID).toString() == override_customer_ &&
              c.data(ROLE_CONTRACT_ID).toString() == override_contract_ &&
              c.data(ROLE_MONTH).toString() == override_month_);
    });
    if (!cell) fail("no category cell");
    override_customer_ = cell->data(ROLE_CUSTOMER_ID).toString();
    override_contract_ = cell->data(ROLE_CONTRACT_ID).toString();
    override_month_ = cell->data(ROLE_MONTH).toString();
    const double ms = time_after_dialog([&] { window_.on_category_clicked(*cell); },
                                        [clear](QDialog& dialog) {
                                          if (clear) return QStringLiteral("Clear Override");
                                          auto* list = dialog.findChild<QListWidget*>();
                                          if (list == nullptr || list->count() < 2)
                                            fail("no category list");
                                          // Row 1 is chosen, hence the demand for at least two
                                          // entries above.
                                          list->setCurrentRow(1);
                                          return QStringLiteral("OK");
                                        });
    report("category_override", ms);
  }
}

void Gestures::ledger_assignment() {
  if (assigned_customer_.isEmpty()) {
    const std::optional<QModelIndex> first = assignable_line(window_, {}, {});
    if (!first) fail("no assignable ledger line");
    assigned_customer_ = first->data(ROLE_CUSTOMER_ID).toString();
    assigned_ref_ = first->data(ROLE_REF_NO).toString();
  }
  for (const bool clear : {false, true}) {
    // Found again by customer and reference, since the first pass may have changed the model.
    const std::optional<QModelIndex> line =
        assignable_line(window_, assigned_customer_, assigned_ref_);
    if (!line) fail("the ledger line is gone");
    const double ms = time_after_dialog([&] { window_.on_ledger_ref_double_clicked(*line); },
                                        [clear](QDialog& dialog) {
                                          if (clear) return QStringLiteral("Clear Assignment");
                                          auto* list = dialog.findChild<QListWidget*>();
                                          if (list == nullptr || list->count() == 0)
                                            fail("no contract to assign to");
                                          list->setCurrentRow(list->count() - 1);
                                          return QStringLiteral("Assign");
                                        });
    report("ledger_assignment", ms);
  }
}

Gestures::Export Gestures::export_workbook() {
  double boxed_at = 0.0;
  QString title;
  QString text;
  QTimer::singleShot(0, [&] {
    // Taken before the box is inspected, so reading and closing it stay out of the export's time.
    boxed_at = now_ms();
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) fail("no message box after the export");
    title = box->windowTitle();
    text = box->text();
    box->close();
  });
  const double t = now_ms();
  window_.export_to_excel();
  // The box is closed by now, so the title captured in the timer decides; it is still empty if the
  // timer never ran.
  if (title != "Export Successful") fail("export failed: " + text.toStdString());
  // The message ends with the workbook's path on a line of its own.
  return {boxed_at - t, std::filesystem::path(text.section('\n', -1).toStdString())};
}

}  // namespace corvanta::bench
