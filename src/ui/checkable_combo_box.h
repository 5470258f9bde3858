#pragma once
// Multi-select filter drop-down: a popup of check-box rows below a pinned row that ticks or
// unticks them all; the closed drop-down shows a one-line summary of what is ticked.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <optional>

class QEvent;
class QStandardItemModel;

namespace corvanta {

class CheckableComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CheckableComboBox(QWidget* parent = nullptr);

  // Rebuilds every row; `default_selected` empty-optional ticks every item. Emits nothing.
  void set_items(const QStringList& items,
                 const std::optional<QStringList>& default_selected = std::nullopt,
                 const QString& all_label = QStringLiteral("All"));
  // Texts of the ticked item rows, in row order.
  [[nodiscard]] QStringList selected_items() const;
  [[nodiscard]] QStringList all_items() const { return _all_items; }

  [[nodiscard]] bool eventFilter(QObject* obj, QEvent* event) override;
  void hidePopup() override;

 signals:
  // Once per toggle made in the popup; never while filling.
  void selectionChanged();

 private:
  void _toggle_row(int row);
  void _refresh_text();
  void _sync_pinned_row();
  void _show_summary();

  QStandardItemModel* _model = nullptr;
  QStringList _all_items;
  bool _block_close = false;
  // A press on the text opened the popup and its release is still to come.
  bool _opening_press = false;
  QString _summary;
};

}  // namespace corvanta
