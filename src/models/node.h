#pragma once
// One row of a report tree. A node owns its children; the parent link is a back reference.

#include <cstdint>
#include <memory>
#include <vector>

#include "models/node_info.h"

namespace corvanta {

enum class NodeKind {
  Root,
  Customer,
  Contract,
  Category,
  Line,
  Total,
  SummaryRow,
  SummaryTotal,
  BacklogCustomer,
  BacklogContract,
  BacklogMonth,
  BacklogTotal,
};

struct Node {
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;  // display order = order of creation
  NodeKind kind = NodeKind::Root;
  NodeInfo info;
  int row_in_parent = 0;
  // Children that the model's ChildMaker makes on first use: how many, and the key the maker
  // knows them by. None while the key is negative.
  int deferred_count = 0;
  std::int64_t deferred_key = -1;
};

// Makes the deferred children of a node the first time a view asks for one of them: a report
// tree has far more lines than anyone opens, and the model answers the same either way.
class ChildMaker {
 public:
  virtual ~ChildMaker() = default;
  // Appends exactly node.deferred_count children to `node`, made from node.deferred_key.
  virtual void make_children(Node& node) const = 0;
};

// A parentless node of kind Root with an empty info.
[[nodiscard]] std::unique_ptr<Node> make_root();

// Appends a new node as the last child of `parent` and returns it.
Node& add_child(Node& parent, NodeKind kind, NodeInfo info);

}  // namespace corvanta
