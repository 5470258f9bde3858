#pragma once
// A report tree made ready for its model: every node and figure of a build, but not yet the Qt
// object. Preparing reads only its inputs, so trees can be prepared side by side on worker
// threads; the model is then made on the GUI thread by make_tree_model.

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/types.h"

namespace corvanta {

struct Node;
class ChildMaker;

class PreparedTree {
 public:
  // `manual_keys` (may be null) must stay alive until the model is made, which copies it;
  // `maker` (may be null) makes children on request.
  PreparedTree(std::unique_ptr<Node> root, QStringList headers,
               std::vector<MonthLabel> visible_months, const OverrideKeySet* manual_keys = nullptr,
               std::shared_ptr<const ChildMaker> maker = nullptr);
  PreparedTree(PreparedTree&&) noexcept;
  PreparedTree& operator=(PreparedTree&&) noexcept;
  ~PreparedTree();

 private:
  friend std::unique_ptr<QAbstractItemModel> make_tree_model(PreparedTree tree);
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The parentless model over a prepared tree; call on the GUI thread.
[[nodiscard]] std::unique_ptr<QAbstractItemModel> make_tree_model(PreparedTree tree);

}  // namespace corvanta
