#pragma once
// The item delegate of the report views: Qt's own, with the size of each cell remembered.
//
// Sizing a column to its contents and laying out rows asks the delegate for the size of many
// cells, and each answer lays the cell's text out anew. The same texts come back with every
// refresh (the customers, contracts and their figures), so each size is measured once and then
// looked up; the answers are the ones Qt's delegate gives.

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

namespace corvanta {

class ReportItemDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                               const QModelIndex& index) const override;

  // Everything of a cell's style option that its size depends on.
  struct SizeKey {
    QString text;
    QFont font;
    int features = 0;
    int alignment = 0;
    int direction = 0;
    int elide = 0;
    int check_state = 0;
    QSize decoration;
    int decoration_position = 0;
    friend bool operator==(const SizeKey&, const SizeKey&) = default;
  };

 private:
  mutable QHash<SizeKey, QSize> sizes_;
};

[[nodiscard]] size_t qHash(const ReportItemDelegate::SizeKey& key, size_t seed = 0) noexcept;

}  // namespace corvanta
