/*
 * Builds report tree nodes and the small records they carry. Month figures sit in a shared
 * immutable block, so copying a record copies a pointer rather than the numbers.
 */
#include "models/node.h"

#include <utility>

namespace corvanta {

MonthValues::MonthValues(std::initializer_list<double> values)
    : MonthValues(std::vector<double>(values)) {}

// count_ is read from block_, which works because block_ is declared, and so initialised, first.
MonthValues::MonthValues(std::vector<double> values)
    : block_(std::make_shared<const std::vector<double>>(std::move(values))),
      count_(block_->size()) {}

MonthValues::MonthValues(std::shared_ptr<const std::vector<double>> block, std::size_t offset,
                         std::size_t count)
    : block_(std::move(block)), offset_(offset), count_(count) {}

QString LineInfo::ref_text() const {
  if (!ref.is_text()) return {};
  const std::string_view text = ref.as_text();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString LineInfo::label() const {
  return (ref_label ? QStringLiteral("Ref ") : QStringLiteral("Line ")) + ref_text();
}

double BacklogAmounts::by_key(std::string_view key) const {
  if (key == "tcv") return tcv;
  if (key == "billed") return billed;
  if (key == "remaining") return remaining;
  return 0.0;
}

std::unique_ptr<Node> make_root() { return std::make_unique<Node>(); }

Node& add_child(Node& parent, NodeKind kind, NodeInfo info) {
  auto child = std::make_unique<Node>();
  child->parent = &parent;
  child->kind = kind;
  child->info = std::move(info);
  // Taken before the push, so it equals the child's index. Inserting or removing siblings
  // elsewhere would leave these numbers stale.
  child->row_in_parent = static_cast<int>(parent.children.size());
  parent.children.push_back(std::move(child));
  // The node lives on the heap, so this reference survives later growth of the vector.
  return *parent.children.back();
}

}  // namespace corvanta
