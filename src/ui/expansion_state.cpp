/*
 * Records the open rows of a tree's top two levels as text paths, then expands the rows of a later
 * model whose paths match. Saving has to happen before the new model is installed, because it
 * reads whatever model the tree holds at that moment. Restoring only expands; it collapses
 * nothing.
 */
#include "ui/expansion_state.h"

#include <QAbstractItemModel>
#include <QTreeView>

#include "ui/main_window.h"

namespace corvanta {
namespace {

// The display text of a first-column cell; an absent answer counts as the empty text.
QString text_of(const QAbstractItemModel& model, const QModelIndex& index) {
  return model.data(index).toString();
}

}  // namespace

ExpandedRows save_expanded(const QTreeView& tree) {
  ExpandedRows expanded;
  const QAbstractItemModel* model = tree.model();
  if (model == nullptr) return expanded;
  for (int r0 = 0; r0 < model->rowCount(); ++r0) {
    const QModelIndex i0 = model->index(r0, 0);
    // Skipping a collapsed row also leaves out any open rows below it.
    if (!tree.isExpanded(i0)) continue;
    const QString t0 = text_of(*model, i0);
    expanded.insert({t0});
    for (int r1 = 0; r1 < model->rowCount(i0); ++r1) {
      const QModelIndex i1 = model->index(r1, 0, i0);
      if (tree.isExpanded(i1)) expanded.insert({t0, text_of(*model, i1)});
    }
  }
  return expanded;
}

void restore_expanded(QTreeView& tree, const ExpandedRows& expanded) {
  const QAbstractItemModel* model = tree.model();
  if (model == nullptr || expanded.empty()) return;
  for (int r0 = 0; r0 < model->rowCount(); ++r0) {
    const QModelIndex i0 = model->index(r0, 0);
    const QString t0 = text_of(*model, i0);
    // Rows with equal texts share one path: if one of two rows "A" was open, both are expanded.
    if (!expanded.contains({t0})) continue;
    tree.expand(i0);
    for (int r1 = 0; r1 < model->rowCount(i0); ++r1) {
      const QModelIndex i1 = model->index(r1, 0, i0);
      if (expanded.contains({t0, text_of(*model, i1)})) tree.expand(i1);
    }
  }
}

ExpandedRows MainWindow::_save_expanded(const QTreeView* tree) const {
  // No tree gives the empty set, on which restore_expanded returns at once.
  return tree == nullptr ? ExpandedRows{} : save_expanded(*tree);
}

void MainWindow::_restore_expanded(QTreeView* tree, const ExpandedRows& expanded) const {
  if (tree != nullptr) restore_expanded(*tree, expanded);
}

}  // namespace corvanta
