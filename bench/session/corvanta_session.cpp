// The real program, started in-process in the current working folder, driven through the user's
// gestures once its event loop runs. bench/run_benchmarks.sh runs it; every figure it reports is a
// line "[session] <step> <milliseconds>" (or "[session] peak_rss_kb <kilobytes>").
//
//   corvanta_session start            start-up only, then close (the program prints its timing
//   lines) corvanta_session gestures <runs> [step...]
//                                    start-up, then each gesture (or only the named ones:
//                                    update_views, dropdown_toggle, category_override,
//                                    ledger_assignment, export) <runs> times, then close

#include <sys/resource.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/roles.h"
#include "startup.h"
#include "ui/checkable_combo_box.h"
#include "ui/main_window.h"

namespace corvanta::bench {
namespace {

double now_ms() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void report(std::string_view step, double ms) {
  std::printf("[session] %s %.1f\n", std::string(step).c_str(), ms);
  std::fflush(stdout);
}

[[noreturn]] void fail(std::string_view why) {
  std::fprintf(stderr, "corvanta_session: %s\n", std::string(why).c_str());
  std::exit(2);
}

// The views repaint after a gesture returns; the user sees its result only then.
void settle() { QApplication::processEvents(); }

// The first index (depth first, column 0 and month columns) for which `match` holds.
std::optional<QModelIndex> find_index(const QAbstractItemModel& model,
                                      const std::function<bool(const QModelIndex&)>& match,
                                      const QModelIndex& parent = {}) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    for (int col = 0; col < model.columnCount(parent); ++col) {
      const QModelIndex index = model.index(row, col, parent);
      if (match(index)) return index;
    }
    if (auto found = find_index(model, match, model.index(row, 0, parent))) return found;
  }
  return std::nullopt;
}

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
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) fail("no dialog opened");
    const QString button_text = act(*dialog);
    QPushButton* button = find_button(*dialog, button_text);
    if (button == nullptr) fail("no button " + button_text.toStdString());
    pressed_at = now_ms();
    button->click();
  });
  open();
  settle();
  return now_ms() - pressed_at;
}

QTreeView& ledger_ms_tree(MainWindow& window) {
  QTreeView* const* tree = window.ledger_trees.find("MS");
  if (tree == nullptr || (*tree)->model() == nullptr) fail("no Ledger MS tree");
  return **tree;
}

// A month-range or highlight change, alternating between the two kinds.
void bench_update_views(MainWindow& window, int runs) {
  QComboBox& highlight = *window.period_selector;
  QComboBox& from = *window.from_selector;
  if (highlight.count() < 2) fail("too few months");
  const int highlight_start = highlight.currentIndex();
  const int from_start = from.currentIndex();
  for (int i = 0; i < runs; ++i) {
    QComboBox& selector = i % 2 == 0 ? highlight : from;
    const int start = i % 2 == 0 ? highlight_start : from_start;
    const int other = start > 0 ? start - 1 : start + 1;
    const int target = (i / 2) % 2 == 0 ? other : start;
    const double t = now_ms();
    selector.setCurrentIndex(target);
    settle();
    report("update_views", now_ms() - t);
  }
  highlight.setCurrentIndex(highlight_start);
  from.setCurrentIndex(from_start);
  settle();
}

// One click on an account row of the Ledger MS drop-down's popup: unticks it, the next ticks it.
void bench_dropdown_toggle(MainWindow& window, int runs) {
  CheckableComboBox* const* found = window.ledger_account_combos.find("MS");
  if (found == nullptr) fail("no Ledger MS drop-down");
  CheckableComboBox& combo = **found;
  auto* model = qobject_cast<QStandardItemModel*>(combo.model());
  if (model == nullptr) fail("drop-down without a standard model");
  int row = -1;
  for (int r = 1; r < model->rowCount() && row < 0; ++r) {
    if (model->item(r)->checkState() == Qt::Checked) row = r;
  }
  if (row < 0) fail("no ticked account on the Ledger MS drop-down");
  combo.showPopup();
  settle();
  for (int i = 0; i < runs * 2; ++i) {
    const QPoint at = combo.view()->visualRect(model->index(row, 0)).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, combo.view()->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    const Qt::CheckState before = model->item(row)->checkState();
    const double t = now_ms();
    QApplication::sendEvent(combo.view()->viewport(), &release);
    settle();
    const double elapsed = now_ms() - t;
    if (model->item(row)->checkState() == before) fail("the click did not toggle the row");
    report("dropdown_toggle", elapsed);
  }
  combo.hidePopup();
  settle();
}

std::optional<QModelIndex> assignable_line(MainWindow& window, const QString& customer,
                                           const QString& ref) {
  QTreeView& tree = ledger_ms_tree(window);
  return find_index(*tree.model(), [&](const QModelIndex& i) {
    if (i.column() != 0 || !i.data(ROLE_IS_UNASSIGNED_REF).toBool()) return false;
    const QString id = i.data(ROLE_CUSTOMER_ID).toString();
    if (id.isEmpty() || id == "Missing ID" || id == "Missing Info" || id == "Uncategorized") {
      return false;
    }
    return customer.isEmpty() || (id == customer && i.data(ROLE_REF_NO).toString() == ref);
  });
}

// Assigns one reference's postings to another contract of the customer, then clears it again;
// both are an assignment with its recomputation and refresh.
void bench_assignment(MainWindow& window, int runs) {
  const std::optional<QModelIndex> first = assignable_line(window, {}, {});
  if (!first) fail("no assignable ledger line");
  const QString customer = first->data(ROLE_CUSTOMER_ID).toString();
  const QString ref = first->data(ROLE_REF_NO).toString();
  for (int i = 0; i < runs * 2; ++i) {
    const std::optional<QModelIndex> line = assignable_line(window, customer, ref);
    if (!line) fail("the ledger line is gone");
    const bool clear = i % 2 == 1;
    const double ms = time_after_dialog([&] { window.on_ledger_ref_double_clicked(*line); },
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

// Sets a category override on one cell of the Ledger MS tree, then clears it.
void bench_category_override(MainWindow& window, int runs) {
  QString customer;
  QString contract;
  QString month;
  for (int i = 0; i < runs * 2; ++i) {
    QTreeView& tree = ledger_ms_tree(window);
    const std::optional<QModelIndex> cell = find_index(*tree.model(), [&](const QModelIndex& c) {
      if (!c.data(ROLE_IS_CATEGORY_CELL).toBool()) return false;
      return customer.isEmpty() || (c.data(ROLE_CUSTOMER_ID).toString() == customer &&
                                    c.data(ROLE_CONTRACT_ID).toString() == contract &&
                                    c.data(ROLE_MONTH).toString() == month);
    });
    if (!cell) fail("no category cell");
    customer = cell->data(ROLE_CUSTOMER_ID).toString();
    contract = cell->data(ROLE_CONTRACT_ID).toString();
    month = cell->data(ROLE_MONTH).toString();
    const bool clear = i % 2 == 1;
    const double ms = time_after_dialog([&] { window.on_category_clicked(*cell); },
                                        [clear](QDialog& dialog) {
                                          if (clear) return QStringLiteral("Clear Override");
                                          auto* list = dialog.findChild<QListWidget*>();
                                          if (list == nullptr || list->count() < 2)
                                            fail("no category list");
                                          list->setCurrentRow(1);
                                          return QStringLiteral("OK");
                                        });
    report("category_override", ms);
  }
}

// The export up to its message box, which is then closed; the workbook is removed.
void bench_export(MainWindow& window, int runs) {
  for (int i = 0; i < runs; ++i) {
    double boxed_at = 0.0;
    QString title;
    QTimer::singleShot(0, [&] {
      boxed_at = now_ms();
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) fail("no message box after the export");
      title = box->windowTitle();
      box->close();
    });
    const double t = now_ms();
    window.export_to_excel();
    if (title != "Export Successful") fail("export failed: " + title.toStdString());
    report("export", boxed_at - t);
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      if (entry.path().extension() == ".xlsx") std::filesystem::remove(entry.path());
    }
  }
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace
}  // namespace corvanta::bench

int main(int argc, char** argv) {
  using namespace corvanta;
  using namespace corvanta::bench;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "start" && mode != "gestures") {
    std::fprintf(stderr, "usage: corvanta_session start | gestures <runs>\n");
    return 2;
  }
  const int runs = mode == "gestures" && argc > 2 ? std::atoi(argv[2]) : 0;
  std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
  const auto wanted = [&only](std::string_view step) {
    return only.empty() || std::find(only.begin(), only.end(), step) != only.end();
  };
  int qt_argc = 1;
  const StartupSeam seam{[runs, &wanted](MainWindow& window) {
    if (runs > 0) {
      window.show();
      settle();
      if (wanted("update_views")) bench_update_views(window, runs);
      if (wanted("dropdown_toggle")) bench_dropdown_toggle(window, runs);
      if (wanted("category_override")) bench_category_override(window, runs);
      if (wanted("ledger_assignment")) bench_assignment(window, runs);
      if (wanted("export")) bench_export(window, runs);
    }
    window.close();
  }};
  const int status = run_startup(qt_argc, argv, seam);
  std::printf("[session] peak_rss_kb %ld\n", peak_rss_kb());
  return status;
}
