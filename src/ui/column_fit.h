#pragma once

class QTreeView;

namespace corvanta {

// Widens every column after the first so the last top-level row (the bold total row) shows its
// figures whole; a column already wide enough keeps its width.
void fit_columns_to_total_row(QTreeView& tree);

}  // namespace corvanta
