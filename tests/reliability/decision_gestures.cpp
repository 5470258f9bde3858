/*
 * Plays a user's decisions on a running window by clicking in its ledger tree and pressing a
 * button in the dialog that opens. Each decision first brings the tree to the front, then looks up
 * its cell or line there, and gives up with false if the lookup finds nothing. Otherwise it arms
 * an act for the coming dialog and performs the click. A true result means only that a dialog
 * opened, so callers check the window or the database to learn whether the decision was stored.
 */
#include "reliability/decision_gestures.h"

#include <QListWidget>
#include <QTest>
#include <memory>

#include "dialogs/assign_contract_dialog.h"
#include "dialogs/category_dialog.h"
#include "ui/handler_fixture.h"

namespace corvanta::testing {
namespace {

int ledger_tab_position(std::string_view key) {
  for (std::size_t i = 0; i < LEDGER_TAB_KEYS.size(); ++i) {
    if (LEDGER_TAB_KEYS[i] == key) return static_cast<int>(i);
  }
  // No tab carries this key.
  return -1;
}

// Runs `gesture` with `in_dialog` armed for the dialog it opens; false when no dialog opened.
// The armed act may outlive this call when no dialog opens, so it owns what it uses.
bool through_dialog(const std::function<void()>& gesture, std::function<void(QDialog&)> in_dialog) {
  // Shared, because the armed act may still hold the flag after this function has returned.
  const auto opened = std::make_shared<bool>(false);
  // Arming comes before the gesture, since the flag is read as soon as the gesture returns.
  when_dialog_opens([opened, in_dialog = std::move(in_dialog)](QDialog& dialog) {
    *opened = true;
    // The flag is already set here, so an act that returns early still counts as an opened dialog.
    in_dialog(dialog);
  });
  gesture();
  return *opened;
}

}  // namespace

QTreeView& ledger_ms(MainWindow& window) {
  // The outer tab is chosen before the ledger tab inside it.
  window.main_tabs->setCurrentIndex(1);
  window.ledger_tabs->setCurrentIndex(ledger_tab_position("MS"));
  (void)QTest::qWaitForWindowExposed(&window);
  return **window.ledger_trees.find("MS");
}

bool set_override(MainWindow& window, const QString& customer, const QString& contract,
                  const QString& month, CategoryCode code) {
  QTreeView& tree = ledger_ms(window);
  const auto cell = category_cell(tree, customer, contract, month);
  if (!cell) return false;
  // The gesture may capture by reference because it runs within this call; the act copies the code
  // because it may run later.
  return through_dialog([&] { click(tree, *cell); },
                        [code](QDialog& dialog) {
                          auto* categories = qobject_cast<CategoryDialog*>(&dialog);
                          // A dialog of another type gets no button press, though the result is
                          // still true.
                          if (categories == nullptr) return;
                          // The row must be current before OK is pressed, as the choice is made
                          // through the list.
                          categories->list_widget()->setCurrentRow(category_row(code));
                          press(dialog, QStringLiteral("OK"));
                        });
}

bool clear_override(MainWindow& window, const QString& customer, const QString& contract,
                    const QString& month) {
  QTreeView& tree = ledger_ms(window);
  const auto cell = category_cell(tree, customer, contract, month);
  if (!cell) return false;
  return through_dialog([&] { click(tree, *cell); },
                        [](QDialog& dialog) { press(dialog, QStringLiteral("Clear Override")); });
}

bool assign_reference(MainWindow& window, const QString& customer, const QString& reference,
                      const QString& contract_row) {
  QTreeView& tree = ledger_ms(window);
  const auto line = ledger_line(tree, customer, reference);
  if (!line) return false;
  return through_dialog([&] { double_click(tree, *line); },
                        [contract_row](QDialog& dialog) {
                          auto* assign = qobject_cast<AssignContractDialog*>(&dialog);
                          if (assign == nullptr) return;
                          QListWidget* list = assign->list_widget();
                          for (int row = 0; row < list->count(); ++row) {
                            if (list->item(row)->text().startsWith(contract_row)) {
                              list->setCurrentRow(row);
                            }
                          }
                          press(dialog, QStringLiteral("Assign"));
                        });
}

// Stays true when the store behind the button fails, as when another program locks the database.
bool clear_assignment(MainWindow& window, const QString& customer, const QString& reference) {
  QTreeView& tree = ledger_ms(window);
  const auto line = ledger_line(tree, customer, reference);
  if (!line) return false;
  return through_dialog([&] { double_click(tree, *line); },
                        [](QDialog& dialog) { press(dialog, QStringLiteral("Clear Assignment")); });
}

}  // namespace corvanta::testing
