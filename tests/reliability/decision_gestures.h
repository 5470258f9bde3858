#pragma once
// The user's two decisions made on a running window the way a user makes them: a click on a
// category cell of the Ledger MS tree, a double-click on a ledger line, and the dialog's buttons.
// The data is the handler fixture's (customer C1 "Acme" with contracts K1 and K2, reference R-9).

#include <QString>
#include <QTreeView>

#include "core/types.h"
#include "ui/main_window.h"

namespace corvanta::testing {

// The Ledger MS tree, brought to the front.
QTreeView& ledger_ms(MainWindow& window);

// Sets `code` as the override of the category cell of (customer, contract, month); false when
// the cell was not found.
bool set_override(MainWindow& window, const QString& customer, const QString& contract,
                  const QString& month, CategoryCode code);
// Presses "Clear Override" on that cell's dialog.
bool clear_override(MainWindow& window, const QString& customer, const QString& contract,
                    const QString& month);
// Assigns the postings of (customer, reference) to the first contract whose row in the dialog
// begins with `contract_row`.
bool assign_reference(MainWindow& window, const QString& customer, const QString& reference,
                      const QString& contract_row);
// Presses "Clear Assignment" on that line's dialog.
bool clear_assignment(MainWindow& window, const QString& customer, const QString& reference);

}  // namespace corvanta::testing
