/*
 * Keeps the ticks of a multi-select drop-down as check states in an item model whose row 0 is the
 * pinned row and whose later rows are the items. Mouse events from the popup and the line edit go
 * through eventFilter, and a click on a row runs _toggle_row, which updates the ticks, the pinned
 * row and the summary before it signals. Two flags link the event filter with hidePopup: one
 * swallows the release of the opening press, the other keeps the popup open after a toggle.
 */
#include "ui/checkable_combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>

namespace corvanta {
namespace {

// The pinned row's state from the item rows: all ticked (or none there), none ticked, or mixed.
Qt::CheckState pinned_state(const QStandardItemModel& model) {
  bool any_checked = false;
  bool any_unchecked = false;
  // Row 0 is the pinned row itself, so its old state must not count.
  for (int row = 1; row < model.rowCount(); ++row) {
    const QStandardItem* item = model.item(row);
    if (item != nullptr && item->checkState() == Qt::Checked) {
      any_checked = true;
    } else {
      any_unchecked = true;
    }
  }
  if (!any_unchecked) return Qt::Checked;
  if (!any_checked) return Qt::Unchecked;
  return Qt::PartiallyChecked;
}

// The row is enabled but not user-checkable, so the view does not flip the box itself and
// _toggle_row stays in charge of it. The model owns the item once it is appended.
QStandardItem* make_row(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

}  // namespace

CheckableComboBox::CheckableComboBox(QWidget* parent) : QComboBox(parent) {
  // Must come first, since lineEdit() is null while the box is not editable.
  setEditable(true);
  // Enter in the line edit would otherwise add the summary text as a new row.
  setInsertPolicy(QComboBox::NoInsert);
  lineEdit()->setReadOnly(true);
  lineEdit()->installEventFilter(this);
  _model = new QStandardItemModel(this);
  setModel(_model);
  // An item view receives its mouse events on the viewport, not on the view.
  view()->viewport()->installEventFilter(this);
  // The release that ends the opening press reaches the popup window, whose own handling would
  // close the popup again at once.
  view()->window()->installEventFilter(this);
  // The base class writes the current item's text into the line edit whenever its current index
  // moves (wheel, arrow keys, a new model); the closed drop-down shows the summary only.
  connect(this, &QComboBox::currentIndexChanged, this, &CheckableComboBox::_show_summary);
}

void CheckableComboBox::set_items(const QStringList& items,
                                  const std::optional<QStringList>& default_selected,
                                  const QString& all_label) {
  _all_items = items;
  std::optional<QSet<QString>> defaults;
  // A list that is present but empty ticks nothing, unlike an absent one; texts that match no item
  // are ignored.
  if (default_selected.has_value()) {
    defaults = QSet<QString>(default_selected->begin(), default_selected->end());
  }
  _model->clear();
  _model->appendRow(make_row(all_label));
  for (const QString& text : _all_items) {
    QStandardItem* item = make_row(text);
    const bool ticked = !defaults.has_value() || defaults->contains(text);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    _model->appendRow(item);
  }
  // Needs the finished item rows, because the pinned state is computed from them.
  _sync_pinned_row();
  _refresh_text();
}

QStringList CheckableComboBox::selected_items() const {
  QStringList selected;
  for (int row = 1; row < _model->rowCount(); ++row) {
    const QStandardItem* item = _model->item(row);
    if (item != nullptr && item->checkState() == Qt::Checked) selected.append(item->text());
  }
  return selected;
}

bool CheckableComboBox::eventFilter(QObject* obj, QEvent* event) {
  const bool in_popup = obj == view()->viewport() || obj == view()->window();
  if (in_popup && _opening_press) {
    if (event->type() == QEvent::MouseButtonRelease) {
      _opening_press = false;
      return true;
    }
    // A fresh press in the popup means the opening release will not come, so the release of this
    // new click has to count as a toggle.
    if (event->type() == QEvent::MouseButtonPress) _opening_press = false;
  }
  if (obj == view()->viewport()) {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex index = view()->indexAt(mouse->position().toPoint());
      if (index.isValid()) {
        _toggle_row(index.row());
        // Makes the next hidePopup call return without closing, so several rows can be ticked in
        // one visit.
        _block_close = true;
        return true;
      }
    }
  } else if (obj == lineEdit()) {
    if (event->type() == QEvent::MouseButtonPress) {
      _opening_press = true;
      showPopup();
      return true;
    }
  }
  return QComboBox::eventFilter(obj, event);
}

void CheckableComboBox::hidePopup() {
  if (_block_close) {
    _block_close = false;
    return;
  }
  // Otherwise a popup opened next by other means than a press on the text could lose its first
  // release.
  _opening_press = false;
  QComboBox::hidePopup();
}

void CheckableComboBox::_toggle_row(int row) {
  QStandardItem* item = _model->item(row);
  if (item == nullptr) return;
  // A partly ticked pinned row counts as not ticked, so clicking it ticks everything and a second
  // click clears everything.
  const Qt::CheckState next = item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  if (row == 0) {
    // Starts at row 0, so the pinned row is set along with the items and needs no sync.
    for (int r = 0; r < _model->rowCount(); ++r) _model->item(r)->setCheckState(next);
  } else {
    item->setCheckState(next);
    _sync_pinned_row();
  }
  _refresh_text();
  // Sent last, so a slot that calls selected_items sees the new ticks.
  emit selectionChanged();
}

void CheckableComboBox::_sync_pinned_row() {
  if (QStandardItem* pinned = _model->item(0); pinned != nullptr) {
    pinned->setCheckState(pinned_state(*_model));
  }
}

void CheckableComboBox::_refresh_text() {
  const QStringList selected = selected_items();
  const auto k = selected.size();
  const auto n = _all_items.size();
  // Tested first, because with no items k == n holds as well and would give "All (0)".
  if (n == 0) {
    _summary = QStringLiteral("(none available)");
  } else if (k == n) {
    _summary = QStringLiteral("All (%1)").arg(n);
  } else if (k == 0) {
    _summary = QStringLiteral("None selected");
  } else if (k <= 3) {
    _summary = selected.join(QStringLiteral(", "));
  } else {
    _summary = QStringLiteral("%1 of %2 selected").arg(k).arg(n);
  }
  _show_summary();
}

void CheckableComboBox::_show_summary() {
  if (lineEdit()->text() != _summary) lineEdit()->setText(_summary);
}

}  // namespace corvanta
