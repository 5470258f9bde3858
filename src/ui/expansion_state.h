#pragma once
// Which rows of a report tree are expanded, remembered by the column-0 texts of the top two
// levels, so a refresh that installs a new model can expand the same rows again.

#include <QString>
#include <set>
#include <vector>

class QTreeView;

namespace corvanta {

// One text for a top-level row, two for a row below it (its parent's text first).
using TextPath = std::vector<QString>;
using ExpandedRows = std::set<TextPath>;

// The expanded rows of the top two levels; a row below a collapsed top-level row does not count.
[[nodiscard]] ExpandedRows save_expanded(const QTreeView& tree);

// Expands every top-two-level row of the tree's current model whose path is in `expanded`.
void restore_expanded(QTreeView& tree, const ExpandedRows& expanded);

}  // namespace corvanta
