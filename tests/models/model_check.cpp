/*
 * Backs the model tests with one structural check and several cell readers. The structural check
 * wraps the model in a proxy and lets Qt's tester explore it, while the readers go through index()
 * and data() as a view would. Readers turn a missing answer into a plain value, so tests can
 * compare results directly.
 */
#include "models/model_check.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QIdentityProxyModel>

namespace corvanta::testing {
namespace {

// Both overrides apply the same column rule, because the tester compares hasChildren() with
// rowCount() and would report a disagreement.
class ChildrenInFirstColumnOnly final : public QIdentityProxyModel {
 public:
  [[nodiscard]] int rowCount(const QModelIndex& parent) const override {
    return parent.column() > 0 ? 0 : QIdentityProxyModel::rowCount(parent);
  }
  [[nodiscard]] bool hasChildren(const QModelIndex& parent) const override {
    return parent.column() > 0 ? false : QIdentityProxyModel::hasChildren(parent);
  }
};

}  // namespace

void expect_passes_model_tester(QAbstractItemModel& model) {
  ChildrenInFirstColumnOnly proxy;
  // The tester runs its checks while it is constructed, so creating it is the whole test. The
  // proxy is declared first and therefore outlives it.
  proxy.setSourceModel(&model);
  // Warning mode: each report is a Qt warning, which the test main turns into a failure.
  QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
}

QModelIndex cell(const QAbstractItemModel& model, int row, int col, const QModelIndex& parent) {
  const QModelIndex index = model.index(row, col, parent);
  // A non-fatal check: the invalid index is still returned and the test goes on.
  EXPECT_TRUE(index.isValid()) << "no cell at row " << row << ", column " << col;
  return index;
}

std::string text(const QModelIndex& index) {
  const QVariant value = index.data(Qt::DisplayRole);
  // An empty text stays "", distinct from a cell that answers nothing.
  return value.isValid() ? value.toString().toStdString() : "<none>";
}

std::vector<std::string> labels(const QAbstractItemModel& model, const QModelIndex& parent) {
  std::vector<std::string> out;
  for (int r = 0; r < model.rowCount(parent); ++r) out.push_back(text(model.index(r, 0, parent)));
  return out;
}

std::vector<std::string> row_texts(const QAbstractItemModel& model, int row,
                                   const QModelIndex& parent) {
  std::vector<std::string> out;
  for (int c = 0; c < model.columnCount(parent); ++c)
    out.push_back(text(model.index(row, c, parent)));
  return out;
}

QBrush brush(const QModelIndex& index, int role) {
  const QVariant value = index.data(role);
  return value.isValid() ? value.value<QBrush>() : QBrush();
}

// Keeps the order of `roles`, so results can be compared as lists.
std::vector<int> answered(const QModelIndex& index, const std::vector<int>& roles) {
  std::vector<int> out;
  for (int role : roles) {
    if (index.data(role).isValid()) out.push_back(role);
  }
  return out;
}

}  // namespace corvanta::testing
