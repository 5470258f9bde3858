#include "models/tree_builder.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/definitions.h"
#include "models/mrr_model.h"
#include "models/node.h"
#include "models/row_order.h"
#include "table/ops.h"

namespace corvanta {
namespace {

// A customer, contract or line is shown in the difference view from this change on.
constexpr double kShowFrom = 0.01;

constexpr std::size_t kCustomerId = 0;
constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractId = 2;
constexpr std::size_t kContractName = 3;
constexpr std::size_t kDetailKey = 4;

bool shown_in_diff_view(double change) { return std::fabs(change) >= kShowFrom; }

QString qtext(const Value& v) {
  if (v.is_text()) {
    const std::string_view text = v.as_text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return QString::fromStdString(text_form_string(v));
}

using Block = std::shared_ptr<const std::vector<double>>;

// The items of every group in item order, all in one list.
struct RowLists {
  RowLists() = default;
  RowLists(const std::vector<std::uint32_t>& group_of_item, std::size_t group_count)
      : start(group_count + 1, 0), items(group_of_item.size()) {
    for (std::uint32_t group : group_of_item) ++start[group + 1];
    for (std::size_t g = 0; g < group_count; ++g) start[g + 1] += start[g];
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < group_of_item.size(); ++i) items[next[group_of_item[i]]++] = i;
  }
  [[nodiscard]] std::span<const std::size_t> of(std::size_t group) const {
    return {items.data() + start[group], start[group + 1] - start[group]};
  }
  std::vector<std::size_t> start;
  std::vector<std::size_t> items;
};

// The pivot's rows sorted by customer and contract name and grouped into customers and
// contracts, with every figure the nodes show. Figures are kept row-major, one entry per visible
// month, in blocks that the nodes share.
struct GroupedPivot {
  std::size_t month_count = 0;
  std::vector<std::size_t> order;
  Groups customers;                // (customer id, customer name), by first appearance in `order`
  Groups contracts;                // (customer id and name, contract id and name), the same
  RowLists rows_of_contract;       // pivot rows, in sorted order
  RowLists contracts_of_customer;  // contract groups, in group order
  std::vector<std::uint32_t> customer_of_contract;

  Block row_values;                        // [pivot row][month]
  Block contract_totals;                   // [contract][month]
  Block customer_totals;                   // [customer][month]
  Block grand_totals;                      // [month]
  std::vector<double> highlight;           // per pivot row; 0 without the month
  std::vector<double> contract_highlight;  // per contract
  std::vector<double> customer_highlight;  // per customer

  [[nodiscard]] MonthValues slice(const Block& block, std::size_t item) const {
    return MonthValues(block, item * month_count, month_count);
  }
};

void group_rows_of(GroupedPivot& g, const Table& pivot) {
  const std::size_t sort_keys[] = {kCustomerName, kContractName};
  g.order = detail::ranked_sort_order(pivot, sort_keys);
  const std::size_t contract_keys[] = {kCustomerId, kCustomerName, kContractId, kContractName};
  g.contracts = group_rows(pivot, contract_keys, GroupOrder::FirstAppearance, g.order);
  // A customer first appears with its first contract, so grouping the contracts' first rows
  // gives the customers in order of first appearance too.
  const std::size_t customer_keys[] = {kCustomerId, kCustomerName};
  g.customers =
      group_rows(pivot, customer_keys, GroupOrder::FirstAppearance, g.contracts.first_row);

  g.customer_of_contract.resize(g.contracts.count());
  for (std::uint32_t c = 0; c < g.contracts.count(); ++c)
    g.customer_of_contract[c] = g.customers.group_of_row[g.contracts.first_row[c]];
  // Contract groups are numbered by first appearance, so each customer's list is in that order.
  g.contracts_of_customer = RowLists(g.customer_of_contract, g.customers.count());
  std::vector<std::uint32_t> contract_of_sorted_row(g.order.size());
  for (std::size_t i = 0; i < g.order.size(); ++i)
    contract_of_sorted_row[i] = g.contracts.group_of_row[g.order[i]];
  g.rows_of_contract = RowLists(contract_of_sorted_row, g.contracts.count());
  for (std::size_t& item : g.rows_of_contract.items) item = g.order[item];
}

// Sums `values` (`width` per item) of the items into their groups.
std::vector<double> sum_into_groups(const std::vector<double>& values, std::size_t width,
                                    const std::vector<std::uint32_t>& group_of_item,
                                    std::size_t group_count) {
  std::vector<CompensatedSum> sums(group_count * width);
  for (std::size_t item = 0; item < group_of_item.size(); ++item) {
    CompensatedSum* into = sums.data() + group_of_item[item] * width;
    const double* from = values.data() + item * width;
    for (std::size_t m = 0; m < width; ++m) into[m].add(from[m]);
  }
  std::vector<double> out(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) out[i] = sums[i].value();
  return out;
}

void sum_figures(GroupedPivot& g, const Table& pivot, const MonthLabel& highlight_month,
                 const std::vector<MonthLabel>& visible_months) {
  const std::size_t width = visible_months.size() + 1;  // the visible months, then the highlight
  const std::size_t rows = pivot.rows();
  std::vector<const Cells*> cells;
  for (const MonthLabel& month : visible_months) {
    const std::optional<std::size_t> col = pivot.find(month);
    cells.push_back(col ? &pivot.column(*col) : nullptr);
  }
  const std::optional<std::size_t> highlight_col = pivot.find(highlight_month);
  cells.push_back(highlight_col ? &pivot.column(*highlight_col) : nullptr);

  // Row-major in pivot order: each row's figures lie together for its line node.
  std::vector<double> values(rows * width, 0.0);
  for (std::size_t m = 0; m < width; ++m) {
    if (cells[m] == nullptr) continue;
    const Cells& column = *cells[m];
    for (std::size_t r = 0; r < rows; ++r) values[r * width + m] = column[r].to_double();
  }
  std::vector<double> per_contract =
      sum_into_groups(values, width, g.contracts.group_of_row, g.contracts.count());
  std::vector<double> per_customer =
      sum_into_groups(per_contract, width, g.customer_of_contract, g.customers.count());
  std::vector<double> grand =
      sum_into_groups(per_customer, width, std::vector<std::uint32_t>(g.customers.count(), 0U), 1);

  // Split the highlight month off into its own lists.
  const auto split = [&](std::vector<double>& all, std::vector<double>& highlight) {
    const std::size_t items = all.size() / width;
    highlight.resize(items);
    std::vector<double> months(items * g.month_count);
    for (std::size_t i = 0; i < items; ++i) {
      std::copy_n(all.data() + i * width, g.month_count, months.data() + i * g.month_count);
      highlight[i] = all[i * width + g.month_count];
    }
    return std::make_shared<const std::vector<double>>(std::move(months));
  };
  g.row_values = split(values, g.highlight);
  g.contract_totals = split(per_contract, g.contract_highlight);
  g.customer_totals = split(per_customer, g.customer_highlight);
  std::vector<double> unused;
  g.grand_totals = split(grand, unused);
}

GroupedPivot group_pivot(const Table& pivot, const MonthLabel& highlight_month,
                         const std::vector<MonthLabel>& visible_months) {
  GroupedPivot g;
  g.month_count = visible_months.size();
  group_rows_of(g, pivot);
  sum_figures(g, pivot, highlight_month, visible_months);
  return g;
}

std::optional<QBrush> tint_of(const TreeOptions& options, const std::string& cid,
                              const std::string& cname) {
  if (!options.is_ledger || options.reference_totals == nullptr ||
      options.reference_totals->empty()) {
    return std::nullopt;
  }
  auto it = options.reference_totals->find(cid);
  if (it == options.reference_totals->end()) it = options.reference_totals->find(cname);
  if (it == options.reference_totals->end()) return std::nullopt;
  return QBrush(it->second);
}

// What every line of one contract shares.
struct ContractLineContext {
  QString cid;
  std::string cid_text;
  QString ctid;
  bool interactive = false;
  bool unassigned = false;
};

void style_line(LineInfo& line, const ContractLineContext& ctx, bool manually_assigned) {
  static const QString kUnassignedTip =
      QStringLiteral("No contract assigned. Right-click or double-click to assign.");
  static const QString kAssignedTip =
      QStringLiteral("Manually assigned. Right-click or double-click to change or clear.");
  static const QString kMoveTip =
      QStringLiteral("Right-click or double-click to move to a different contract.");
  if (ctx.unassigned) {
    line.label_fg = &BR_UNASSIGNED_REF_FG;
    line.italic = true;
    line.tooltip = &kUnassignedTip;
  } else if (manually_assigned) {
    line.label_fg = &BR_ASSIGNED_REF_FG;
    line.italic = true;
    line.tooltip = &kAssignedTip;
  } else if (ctx.interactive) {
    line.tooltip = &kMoveTip;
  }
}

class TreeBuilder {
 public:
  TreeBuilder(const Table& pivot, const GroupedPivot& grouped, const TreeOptions& options)
      : pivot_(pivot), g_(grouped), options_(options) {}

  void add_customers(Node& root) const {
    root.children.reserve(g_.customers.count() + 1);
    for (std::uint32_t customer = 0; customer < g_.customers.count(); ++customer) {
      if (options_.is_diff_view && !shown_in_diff_view(g_.customer_highlight[customer])) continue;
      add_customer(root, customer);
    }
  }

 private:
  [[nodiscard]] bool with_category_rows() const {
    return options_.is_ledger && options_.category_map != nullptr;
  }

  void add_customer(Node& root, std::uint32_t customer) const {
    const std::size_t first = g_.customers.first_row[customer];
    const std::string cid_text = text_form_string(pivot_.at(first, kCustomerId));
    const std::string cname_text = text_form_string(pivot_.at(first, kCustomerName));
    const std::optional<QBrush> brush = tint_of(options_, cid_text, cname_text);
    const QString cid = QString::fromStdString(cid_text);
    Node& node = add_child(root, NodeKind::Customer,
                           CustomerInfo{cid, QString::fromStdString(cname_text),
                                        g_.slice(g_.customer_totals, customer), brush});
    const std::span<const std::size_t> contracts = g_.contracts_of_customer.of(customer);
    node.children.reserve(contracts.size() * (with_category_rows() ? 2 : 1));
    for (std::size_t contract : contracts) {
      if (options_.is_diff_view && !shown_in_diff_view(g_.contract_highlight[contract])) continue;
      add_contract(node, contract, cid, cid_text, brush);
    }
  }

  void add_contract(Node& customer, std::size_t contract, const QString& cid,
                    const std::string& cid_text, const std::optional<QBrush>& brush) const {
    const std::size_t first = g_.contracts.first_row[contract];
    const std::string ctid_text = text_form_string(pivot_.at(first, kContractId));
    if (with_category_rows()) {
      add_child(customer, NodeKind::Category,
                CategoryInfo{cid_text, ctid_text,
                             options_.category_map->share(ContractKey{cid_text, ctid_text})});
    }
    ContractLineContext ctx;
    ctx.cid = cid;
    ctx.cid_text = cid_text;
    ctx.ctid = QString::fromStdString(ctid_text);
    ctx.interactive = options_.is_ledger && !is_missing_sentinel(cid_text);
    ctx.unassigned = ctx.interactive && ctid_text == SENTINEL_UNCATEGORIZED;
    Node& node = add_child(customer, NodeKind::Contract,
                           ContractInfo{ctx.ctid, qtext(pivot_.at(first, kContractName)),
                                        g_.slice(g_.contract_totals, contract), brush});
    const std::span<const std::size_t> rows = g_.rows_of_contract.of(contract);
    node.children.reserve(rows.size());
    for (std::size_t row : rows) {
      if (options_.is_diff_view && !shown_in_diff_view(g_.highlight[row])) continue;
      add_line(node, row, ctx);
    }
  }

  [[nodiscard]] bool manually_assigned(const ContractLineContext& ctx, const Value& ref) const {
    if (!ctx.interactive || options_.assigned_refs == nullptr || options_.assigned_refs->empty())
      return false;
    const std::string ref_text = ref.is_text() ? std::string(ref.as_text()) : std::string();
    return options_.assigned_refs->contains(AssignmentKey{ref_text, ctx.cid_text});
  }

  void add_line(Node& contract, std::size_t row, const ContractLineContext& ctx) const {
    const Value& detail = pivot_.at(row, kDetailKey);
    LineInfo line;
    // Texts stay texts: reading them here would touch every key's memory for nothing.
    line.ref = detail.is_text() || detail.is_null() ? detail : text_form(detail);
    line.ref_label = options_.is_ledger;
    line.month_values = g_.slice(g_.row_values, row);
    line.cid = ctx.cid;
    line.is_interactive = ctx.interactive;
    if (ctx.interactive && !ctx.unassigned) line.assigned_ctid = ctx.ctid;
    line.can_clear = manually_assigned(ctx, line.ref);
    style_line(line, ctx, line.can_clear);
    add_child(contract, NodeKind::Line, std::move(line));
  }

  const Table& pivot_;
  const GroupedPivot& g_;
  const TreeOptions& options_;
};

}  // namespace

std::unique_ptr<QAbstractItemModel> build_qt_model(const Table& pivot_df,
                                                   const MonthLabel& selected_highlight_month,
                                                   const std::vector<MonthLabel>& visible_months,
                                                   const TreeOptions& options) {
  QStringList headers{QStringLiteral("Name")};
  for (const MonthLabel& month : visible_months) headers.push_back(QString::fromStdString(month));
  std::unique_ptr<Node> root = make_root();

  if (!pivot_df.empty()) {
    if (pivot_df.cols() <= kDetailKey)
      throw TableError("a month pivot needs five key columns, got " +
                       std::to_string(pivot_df.cols()));
    const GroupedPivot grouped = group_pivot(pivot_df, selected_highlight_month, visible_months);
    TreeBuilder(pivot_df, grouped, options).add_customers(*root);
    // Summed over every row, also those the difference view hides.
    add_child(*root, NodeKind::Total, TotalInfo{grouped.slice(grouped.grand_totals, 0)});
  }
  return std::make_unique<detail::MRRModel>(std::move(root), std::move(headers), visible_months,
                                            options.manual_keys);
}

}  // namespace corvanta
