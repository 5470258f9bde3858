#pragma once
// Helpers for the report model tests: the model tester, and short ways to read cells.

#include <QAbstractItemModel>
#include <QBrush>
#include <QVariant>
#include <string>
#include <vector>

namespace corvanta::testing {

// Runs QAbstractItemModelTester over the whole model; every report fails the current test.
// The report models answer a row's children for an index in any of its columns, which the
// tester does not expect; it therefore sees the model through a proxy that gives non-first
// columns no children, and that rule is tested on its own.
void expect_passes_model_tester(QAbstractItemModel& model);

// The index of (row, col) under `parent`; fails the test when it is invalid.
[[nodiscard]] QModelIndex cell(const QAbstractItemModel& model, int row, int col,
                               const QModelIndex& parent = QModelIndex());
// The display text of a cell ("<none>" when the cell answers none).
[[nodiscard]] std::string text(const QModelIndex& index);
// The column-0 texts of the children of `parent`.
[[nodiscard]] std::vector<std::string> labels(const QAbstractItemModel& model,
                                              const QModelIndex& parent = QModelIndex());
// The display texts of one row, column 0 first.
[[nodiscard]] std::vector<std::string> row_texts(const QAbstractItemModel& model, int row,
                                                 const QModelIndex& parent = QModelIndex());
// The brush a cell answers for `role`, or a brush of style NoBrush when it answers none.
[[nodiscard]] QBrush brush(const QModelIndex& index, int role);
// The roles among `roles` that the cell answers with a valid value.
[[nodiscard]] std::vector<int> answered(const QModelIndex& index, const std::vector<int>& roles);

}  // namespace corvanta::testing
