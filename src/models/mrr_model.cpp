/*
 * Answers Qt's item-model calls from a tree of nodes, with each valid index carrying its node's
 * address and an invalid index standing for the root. A deferred node first reports a promised row
 * count, and its children are made when index() first asks for one of them. data() turns the index
 * back into its node and passes the record to the answer method for the node's kind. Nodes must
 * therefore stay at their addresses while the model lives.
 */
#include "models/mrr_model.h"

#include <utility>
#include <variant>

#include "core/task_pool.h"

namespace corvanta::detail {
namespace {

// Calls `answer` with the node's info when it is of the expected record, none otherwise.
template <typename Info, typename Answer>
QVariant answer_if(const Node& node, Answer&& answer) {
  // When a node's kind and record disagree the cell is empty; std::get would throw into the view
  // instead.
  const Info* info = std::get_if<Info>(&node.info);
  return info == nullptr ? QVariant() : answer(*info);
}

}  // namespace

// A null root is replaced by a fresh one, so node_of has a node to return for an invalid index.
MRRModel::MRRModel(std::unique_ptr<Node> root, QStringList headers,
                   std::vector<MonthLabel> visible_months, const OverrideKeySet* manual_keys,
                   QObject* parent, std::shared_ptr<const ChildMaker> maker)
    : QAbstractItemModel(parent),
      _root(root ? std::move(root) : make_root()),
      _headers(std::move(headers)),
      _visible_months(std::move(visible_months)),
      _maker(std::move(maker)) {
  _month_texts.reserve(static_cast<qsizetype>(_visible_months.size()));
  for (const MonthLabel& month : _visible_months)
    _month_texts.push_back(QString::fromStdString(month));
  if (manual_keys != nullptr) _manual_keys = *manual_keys;
}

MRRModel::~MRRModel() {
  // A large tree takes a while to free; the view that dropped it need not wait.
  release_on_pool(std::shared_ptr<const Node>(std::move(_root)));
  release_on_pool(std::move(_maker));
}

const Node* MRRModel::node_of(const QModelIndex& index) const {
  if (!index.isValid()) return _root.get();
  return static_cast<const Node*>(index.internalPointer());
}

const MonthLabel* MRRModel::month_of(int col) const {
  // Column 0 is not a month, so with three visible months columns 1 to 3 give entries 0 to 2 and
  // column 4 gives nullptr. Testing col < 1 first keeps negative values out of the unsigned cast.
  if (col < 1 || static_cast<std::size_t>(col) > _visible_months.size()) return nullptr;
  return &_visible_months[static_cast<std::size_t>(col - 1)];
}

std::optional<double> MRRModel::month_value(const MonthValues& values, int col) {
  // The bound is the row's own list, not the visible months, so a shorter list yields nothing for
  // its missing columns.
  if (col < 1 || static_cast<std::size_t>(col) > values.size()) return std::nullopt;
  return values[static_cast<std::size_t>(col - 1)];
}

const std::vector<std::unique_ptr<Node>>& MRRModel::children_of(const Node& node) const {
  if (node.deferred_key >= 0) {
    // The nodes belong to this model; making the children once changes no answer.
    Node& pending = const_cast<Node&>(node);
    // The key is cleared only after the maker returns, so the maker still sees it and a throw
    // leaves the node deferred. Without a maker the node ends up with the children it already
    // holds. There is no lock, so calls must stay on one thread.
    if (_maker) _maker->make_children(pending);
    pending.deferred_key = -1;
    pending.deferred_count = 0;
  }
  return node.children;
}

int MRRModel::rowCount(const QModelIndex& parent) const {
  const Node* node = node_of(parent);
  // Making the children sends no row-insertion signal, so the promised count has to match the
  // number the maker adds.
  if (node->deferred_key >= 0) return node->deferred_count;
  return static_cast<int>(node->children.size());
}

int MRRModel::columnCount(const QModelIndex& /*parent*/) const {
  return static_cast<int>(_headers.size());
}

QVariant MRRModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= _headers.size()) return {};
  return _headers[section];
}

QModelIndex MRRModel::index(int row, int column, const QModelIndex& parent) const {
  // hasIndex checks against rowCount and columnCount, so an out-of-range request returns before
  // any deferred children are made.
  if (!hasIndex(row, column, parent)) return {};
  const auto& children = children_of(*node_of(parent));
  // Checked again because the children now exist and could be fewer than the deferred count.
  if (static_cast<std::size_t>(row) >= children.size()) return {};
  return createIndex(row, column, children[static_cast<std::size_t>(row)].get());
}

QModelIndex MRRModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const Node* parent_node = node_of(index)->parent;
  // Top-level rows report an invalid parent, the same form in which callers name the root.
  if (parent_node == nullptr || parent_node == _root.get()) return {};
  // row_in_parent must equal the node's position in its parent's children, or this index would
  // differ from the one index() gives for the same row.
  return createIndex(parent_node->row_in_parent, 0, const_cast<Node*>(parent_node));
}

Qt::ItemFlags MRRModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant MRRModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node& node = *node_of(index);
  const int col = index.column();
  switch (node.kind) {
    case NodeKind::Customer:
      return answer_if<CustomerInfo>(node,
                                     [&](const auto& d) { return _customer_data(d, col, role); });
    case NodeKind::Contract:
      return answer_if<ContractInfo>(node,
                                     [&](const auto& d) { return _contract_data(d, col, role); });
    case NodeKind::Category:
      return answer_if<CategoryInfo>(node,
                                     [&](const auto& d) { return _category_data(d, col, role); });
    case NodeKind::Line:
      return answer_if<LineInfo>(node, [&](const auto& d) { return _line_data(d, col, role); });
    case NodeKind::Total:
      return answer_if<TotalInfo>(node, [&](const auto& d) { return _total_data(d, col, role); });
    case NodeKind::SummaryRow:
      return answer_if<SummaryRowInfo>(
          node, [&](const auto& d) { return _summary_row_data(d, col, role); });
    case NodeKind::SummaryTotal:
      return answer_if<SummaryTotalInfo>(
          node, [&](const auto& d) { return _summary_total_data(d, col, role); });
    case NodeKind::BacklogCustomer:
      return answer_if<BacklogCustomerInfo>(
          node, [&](const auto& d) { return _backlog_customer_data(d, col, role); });
    case NodeKind::BacklogContract:
      return answer_if<BacklogContractInfo>(
          node, [&](const auto& d) { return _backlog_contract_data(d, col, role); });
    case NodeKind::BacklogMonth:
      return answer_if<BacklogMonthInfo>(
          node, [&](const auto& d) { return _backlog_month_data(d, col, role); });
    case NodeKind::BacklogTotal:
      return answer_if<BacklogTotalInfo>(
          node, [&](const auto& d) { return _backlog_total_data(d, col, role); });
    // index() hands out only children, so the root is not reached through an index made here.
    case NodeKind::Root:
      break;
  }
  return {};
}

}  // namespace corvanta::detail
