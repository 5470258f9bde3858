/*
 * Looks up a cell's size by the style option fields that decide it and asks the widget's style to
 * measure only on a miss. Cells that bring their own size, wrap their text or show an icon go past
 * the cache.
 */
#include "ui/report_item_delegate.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace corvanta {
namespace {

// Past this many remembered sizes the memory is not worth it; the cache starts over.
constexpr qsizetype kMostSizes = 200'000;

}  // namespace

// Equal keys must hash alike, so only members that operator== compares may go in. A new member
// must also be filled in sizeHint, or cells that differ in it would share one size.
size_t qHash(const ReportItemDelegate::SizeKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.text, key.font, key.features, key.alignment, key.direction,
                    key.elide, key.check_state, key.decoration.width(), key.decoration.height(),
                    key.decoration_position);
}

QSize ReportItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const QVariant given = index.data(Qt::SizeHintRole);
  if (given.isValid()) return qvariant_cast<QSize>(given);
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // A wrapped text depends on the cell's width and an icon on its pixmap: not remembered.
  if (opt.features.testFlag(QStyleOptionViewItem::WrapText) || !opt.icon.isNull()) {
    // Gets the untouched option, since Qt's delegate fills in its own copy from the index.
    return QStyledItemDelegate::sizeHint(option, index);
  }
  SizeKey key{opt.text,
              opt.font,
              static_cast<int>(opt.features),
              static_cast<int>(opt.displayAlignment),
              static_cast<int>(opt.direction),
              static_cast<int>(opt.textElideMode),
              static_cast<int>(opt.checkState),
              opt.decorationSize,
              static_cast<int>(opt.decorationPosition)};
  if (const auto found = sizes_.constFind(key); found != sizes_.constEnd()) return *found;
  const QWidget* widget = opt.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
  // Clearing comes before the insert, so at 200,000 entries the cache drops to just the new one.
  if (sizes_.size() >= kMostSizes) sizes_.clear();
  sizes_.insert(std::move(key), size);
  return size;
}

}  // namespace corvanta
