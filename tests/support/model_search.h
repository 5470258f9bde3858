#pragma once
// Finding a cell in a model, for the GUI tests and the session benchmark alike: header-only and
// on Qt Core alone, so the benchmarks use it without building the tests.

#include <QAbstractItemModel>
#include <QModelIndex>
#include <functional>
#include <optional>

namespace corvanta::testing {

// The first index below `parent` (depth first, every column) for which `match` holds.
inline std::optional<QModelIndex> find_index(const QAbstractItemModel& model,
                                             const std::function<bool(const QModelIndex&)>& match,
                                             const QModelIndex& parent = {}) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    for (int col = 0; col < model.columnCount(parent); ++col) {
      const QModelIndex index = model.index(row, col, parent);
      if (match(index)) return index;
    }
    const QModelIndex first = model.index(row, 0, parent);
    if (auto found = find_index(model, match, first)) return found;
  }
  return std::nullopt;
}

}  // namespace corvanta::testing
