#pragma once
// One row of a report tree. A node owns its children; the parent link is a back reference.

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
};

// A parentless node of kind Root with an empty info.
[[nodiscard]] std::unique_ptr<Node> make_root();

// Appends a new node as the last child of `parent` and returns it.
Node& add_child(Node& parent, NodeKind kind, NodeInfo info);

}  // namespace corvanta
