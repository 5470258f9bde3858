/*
 * Carries a built tree from the thread that prepared it to the one that makes the Qt model. The
 * parts sit behind one pointer, so moving a prepared tree moves no nodes, and make_tree_model
 * empties them into the model.
 */
#include "models/prepared_tree.h"

#include <stdexcept>
#include <utility>

#include "models/mrr_model.h"
#include "models/node.h"

namespace corvanta {

struct PreparedTree::Parts {
  std::unique_ptr<Node> root;
  QStringList headers;
  std::vector<MonthLabel> visible_months;
  const OverrideKeySet* manual_keys = nullptr;
  std::shared_ptr<const ChildMaker> maker;
};

PreparedTree::PreparedTree(std::unique_ptr<Node> root, QStringList headers,
                           std::vector<MonthLabel> visible_months,
                           const OverrideKeySet* manual_keys,
                           std::shared_ptr<const ChildMaker> maker)
    : parts_(std::make_unique<Parts>(Parts{std::move(root), std::move(headers),
                                           std::move(visible_months), manual_keys,
                                           std::move(maker)})) {}
// The moves and the destructor are defaulted here because unique_ptr needs the complete Parts type
// to delete it.
PreparedTree::PreparedTree(PreparedTree&&) noexcept = default;
PreparedTree& PreparedTree::operator=(PreparedTree&&) noexcept = default;
PreparedTree::~PreparedTree() = default;

std::unique_ptr<QAbstractItemModel> make_tree_model(PreparedTree tree) {
  // A moved-from tree has a null parts_, so passing the same object again ends here instead of in
  // a null dereference.
  if (!tree.parts_) throw std::invalid_argument("a tree can be made into a model only once");
  PreparedTree::Parts& parts = *tree.parts_;
  return std::make_unique<detail::MRRModel>(std::move(parts.root), std::move(parts.headers),
                                            std::move(parts.visible_months), parts.manual_keys,
                                            nullptr, std::move(parts.maker));
}

}  // namespace corvanta
