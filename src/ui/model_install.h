#pragma once
// Putting a freshly built report model into a view.

#include <QAbstractItemModel>
#include <memory>

class QAbstractItemView;

namespace corvanta {

// Installs `model` in `view`, which owns it from then on, and deletes the model and selection
// model it replaces (the view leaves the old selection model to its caller), so refreshing a view
// again and again holds one model at a time.
void install_model(QAbstractItemView& view, std::unique_ptr<QAbstractItemModel> model);

}  // namespace corvanta
