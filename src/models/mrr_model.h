#pragma once
// The read-only tree model behind every report view. It holds no figures of its own: each node
// carries what its row shows, and the model hands it to the answer method of the node's kind.

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/types.h"
#include "models/node.h"

namespace corvanta::detail {

class MRRModel final : public QAbstractItemModel {
  Q_OBJECT

 public:
  // `root` must be complete but for the deferred children that `maker` makes on first use; what
  // the model answers never changes after construction. `manual_keys` is copied.
  MRRModel(std::unique_ptr<Node> root, QStringList headers, std::vector<MonthLabel> visible_months,
           const OverrideKeySet* manual_keys = nullptr, QObject* parent = nullptr,
           std::shared_ptr<const ChildMaker> maker = nullptr);
  ~MRRModel() override;

  // Children of the index's row whatever its column.
  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role = Qt::DisplayRole) const override;
  [[nodiscard]] QModelIndex index(int row, int column,
                                  const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QModelIndex parent(const QModelIndex& index) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  [[nodiscard]] const Node* node_of(const QModelIndex& index) const;
  // The node's children, made first when they were deferred.
  const std::vector<std::unique_ptr<Node>>& children_of(const Node& node) const;
  // The visible month of a month column (c >= 1), or nullptr outside them.
  [[nodiscard]] const MonthLabel* month_of(int col) const;
  // Entry col - 1 of a per-month list, or nothing outside it.
  [[nodiscard]] static std::optional<double> month_value(const MonthValues& values, int col);

  // Contract and ledger trees.
  [[nodiscard]] QVariant _customer_data(const CustomerInfo& d, int col, int role) const;
  [[nodiscard]] QVariant _contract_data(const ContractInfo& d, int col, int role) const;
  [[nodiscard]] QVariant _category_data(const CategoryInfo& d, int col, int role) const;
  [[nodiscard]] QVariant _line_data(const LineInfo& d, int col, int role) const;
  [[nodiscard]] QVariant _total_data(const TotalInfo& d, int col, int role) const;
  // MRR summary list.
  [[nodiscard]] QVariant _summary_row_data(const SummaryRowInfo& d, int col, int role) const;
  [[nodiscard]] QVariant _summary_total_data(const SummaryTotalInfo& d, int col, int role) const;
  // Backlog tree.
  [[nodiscard]] QVariant _backlog_customer_data(const BacklogCustomerInfo& d, int col,
                                                int role) const;
  [[nodiscard]] QVariant _backlog_contract_data(const BacklogContractInfo& d, int col,
                                                int role) const;
  [[nodiscard]] QVariant _backlog_month_data(const BacklogMonthInfo& d, int col, int role) const;
  [[nodiscard]] QVariant _backlog_total_data(const BacklogTotalInfo& d, int col, int role) const;

  // Shared by the tree rows that show an id, a name and their month amounts.
  [[nodiscard]] QVariant keyed_row_data(const QString& id, const QString& name,
                                        const MonthValues& amounts,
                                        const std::optional<QBrush>& brush, int col,
                                        int role) const;
  // Shared by the summary rows: rounded amount text, right alignment and sign colour.
  [[nodiscard]] static QVariant summary_amount_data(double v, int role);
  // Shared by the backlog rows: the amount cells of columns 1 to 3.
  [[nodiscard]] static QVariant backlog_amount_data(const BacklogAmounts& amounts, int col,
                                                    int role);

  std::unique_ptr<Node> _root;
  QStringList _headers;
  std::vector<MonthLabel> _visible_months;
  QStringList _month_texts;  // _visible_months as texts, for ROLE_MONTH
  OverrideKeySet _manual_keys;
  std::shared_ptr<const ChildMaker> _maker;
};

}  // namespace corvanta::detail
