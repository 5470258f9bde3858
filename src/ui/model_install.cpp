#include "ui/model_install.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace corvanta {

void install_model(QAbstractItemView& view, std::unique_ptr<QAbstractItemModel> model) {
  QAbstractItemModel* old_model = view.model();
  QItemSelectionModel* old_selection = view.selectionModel();
  model->setParent(&view);
  view.setModel(model.release());
  delete old_selection;
  // Only a model this function installed belongs to the view.
  if (old_model != nullptr && old_model->parent() == &view) delete old_model;
}

}  // namespace corvanta
