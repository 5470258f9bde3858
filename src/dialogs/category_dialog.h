#pragma once
// Sets or clears the category override of one (customer, contract, month) cell. Never touches
// the database: the caller stores what the user chose.

#include <QDialog>
#include <QListWidget>
#include <optional>

#include "core/types.h"

namespace corvanta {

class CategoryDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CategoryDialog(CategoryCode current_code, bool is_manual = false,
                          QWidget* parent = nullptr);

  // Read only after exec() returned Accepted; clear_requested() first.
  [[nodiscard]] std::optional<CategoryCode> selected_code() const { return selected_code_; }
  [[nodiscard]] bool clear_requested() const { return clear_requested_; }

  // One row per category, in category-table order.
  [[nodiscard]] QListWidget* list_widget() const { return list_widget_; }

 private:
  void _on_ok();
  void _on_clear();

  std::optional<CategoryCode> selected_code_;
  bool clear_requested_ = false;
  QListWidget* list_widget_ = nullptr;
};

}  // namespace corvanta
