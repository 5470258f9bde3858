/*
 * Turns a month pivot into the row tree of the contract and ledger views. Two entry points, one
 * for a whole pivot and one for chosen rows, describe their input to prepare(), which groups the
 * figures, adds the customer and total rows and passes on the TreeMaker that makes the rows below
 * them on demand. Until a row is opened, its node holds only how many children it will have and
 * the index to make them from. The code that counts children and the code that makes them must
 * therefore apply the same filter. PivotLayoutCache spares repeated builds from one pivot the work
 * of ordering its rows.
 */
#include "models/tree_builder.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "analytics/months.h"
#include "core/amounts.h"
#include "core/definitions.h"
#include "models/grouped_pivot.h"
#include "models/mrr_model.h"
#include "models/node.h"
#include "models/palette.h"
#include "models/row_order.h"
#include "table/ops.h"

namespace corvanta {
namespace {

// Positions of the key columns in the pivot. They hold for TreeMaker's keys_ too, because
// kKeyColumns selects the same columns in the same order.
constexpr std::size_t kCustomerId = 0;
constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractId = 2;
constexpr std::size_t kContractName = 3;
constexpr std::size_t kDetailKey = 4;

// A customer, contract or line is shown in the difference view from a change of 0.01 on. Written
// out, as !is_negligible would show a NaN change.
bool shown_in_diff_view(double change) { return std::fabs(change) >= AMOUNT_TOLERANCE; }

// A text cell is converted straight from its bytes; any other type goes through its text form
// first.
QString qtext(const Value& v) {
  if (v.is_text()) {
    const std::string_view text = v.as_text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return QString::fromStdString(text_form_string(v));
}

// The text form of a key cell as a view of its interned text, which lives as long as the process;
// a null gives the empty text, as text_form_string does.
std::string_view key_text(const Value& v) {
  if (v.is_text()) return v.as_text();
  if (v.is_null()) return std::string_view("");
  return text_form(v).as_text();
}

QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The tint is looked up by customer id and then by name, so an entry under the id wins when both
// exist. Trees other than the ledger get no tint, even when a map is passed.
std::optional<QBrush> tint_of(const TreeOptions& options, std::string_view cid,
                              std::string_view cname) {
  // Checked before the lookups, so that no key string is made for a customer when there is nothing
  // to find.
  if (!options.is_ledger || options.reference_totals == nullptr ||
      options.reference_totals->empty()) {
    return std::nullopt;
  }
  auto it = options.reference_totals->find(std::string(cid));
  if (it == options.reference_totals->end())
    it = options.reference_totals->find(std::string(cname));
  if (it == options.reference_totals->end()) return std::nullopt;
  return QBrush(it->second);
}

// What every line of one contract shares.
struct ContractLineContext {
  QString cid;
  // Stays usable without an owner because key_text gives views of text that lives as long as the
  // process.
  std::string_view cid_text;
  QString ctid;
  bool interactive = false;
  // Implies interactive: a line that cannot be assigned is not marked as unassigned either.
  bool unassigned = false;
};

// The first case that holds decides: a missing contract, then a manual assignment, then a line
// that can merely be moved. A line that fits none of them keeps the default look and has no
// tooltip.
void style_line(LineInfo& line, const ContractLineContext& ctx, bool manually_assigned) {
  // LineInfo stores only the address of its tooltip, so these texts must be static; a local string
  // would leave each line with a dangling pointer.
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

// Builds the customer rows at once, and each customer's contracts and each contract's lines
// when a view first opens that row: a tree holds far more rows than anyone opens, and the rows
// below the customers are where the pivot's cells and texts lie scattered in memory. Keeps its
// own share or copy of everything those rows show, so the model stays independent of the pivot
// and the options it was built from.
class TreeMaker final : public ChildMaker {
 public:
  TreeMaker(const Table& pivot, detail::GroupedPivot grouped, const TreeOptions& options)
      : keys_(pivot.select_columns(kKeyColumns)),
        g_(std::move(grouped)),
        months_(month_columns(pivot, g_.month_cols)),
        is_ledger_(options.is_ledger),
        is_diff_view_(options.is_diff_view),
        with_category_rows_(options.is_ledger && options.category_map != nullptr) {
    if (with_category_rows_) category_map_ = *options.category_map;
    // Without a set the copy stays empty, which manually_assigned takes as no manual assignments.
    if (options.assigned_refs != nullptr) assigned_refs_ = *options.assigned_refs;
  }

  [[nodiscard]] MonthValues grand_totals() const { return slice(g_.grand_totals, 0); }

  // Adds customers in the order of the grouping. The index passed on is the one in the grouping,
  // not the position among the shown rows, so hidden customers do not shift the keys of later
  // ones.
  void add_customers(Node& root, const TreeOptions& options) const {
    // One more than the customers, for the total row that prepare() adds after them.
    root.children.reserve(g_.customers.count() + 1);
    for (std::uint32_t customer = 0; customer < g_.customers.count(); ++customer) {
      if (is_diff_view_ && !shown_in_diff_view(g_.customer_highlight[customer])) continue;
      add_customer(root, customer, options);
    }
  }

  // deferred_key is an index into the customers or into the contracts, depending on the kind of
  // the node. Other kinds get no children here.
  void make_children(Node& node) const override {
    const auto key = static_cast<std::size_t>(node.deferred_key);
    if (node.kind == NodeKind::Customer) {
      add_contracts(node, key);
    } else if (node.kind == NodeKind::Contract) {
      add_lines(node, key);
    }
  }

 private:
  static constexpr std::size_t kKeyColumns[] = {kCustomerId, kCustomerName, kContractId,
                                                kContractName, kDetailKey};

  // A block holds the figures of one item after another, month_count for each. With 12 months,
  // item 3 owns the figures 36 to 47.
  [[nodiscard]] MonthValues slice(const detail::FigureBlock& block, std::size_t item) const {
    return MonthValues(block, item * g_.month_count, g_.month_count);
  }

  // Judged by the contract's own highlight figure, not by its lines. A line is reached only when
  // its customer, its contract and the line itself all pass.
  [[nodiscard]] bool shown_contract(std::size_t contract) const {
    return !is_diff_view_ || shown_in_diff_view(g_.contract_highlight[contract]);
  }
  [[nodiscard]] bool shown_line(std::size_t row) const {
    return !is_diff_view_ || shown_in_diff_view(g_.highlight[row]);
  }

  // Makes the customer row and records what is needed to open it later. Id and name come from the
  // first pivot row of the customer.
  void add_customer(Node& root, std::uint32_t customer, const TreeOptions& options) const {
    const std::size_t first = g_.customers.first_row[customer];
    // Views of interned texts: no string is made unless a lookup needs one.
    const std::string_view cid_text = key_text(keys_.at(first, kCustomerId));
    const std::string_view cname_text = key_text(keys_.at(first, kCustomerName));
    Node& node = add_child(
        root, NodeKind::Customer,
        CustomerInfo{qstring(cid_text), qstring(cname_text), slice(g_.customer_totals, customer),
                     tint_of(options, cid_text, cname_text)});
    int rows = 0;
    // Must count exactly what add_contracts will add. Three shown contracts give 3 rows, or 6 when
    // each is preceded by its category row.
    for (std::size_t contract : g_.contracts_of_customer.of(customer)) {
      if (shown_contract(contract)) rows += with_category_rows_ ? 2 : 1;
    }
    node.deferred_count = rows;
    node.deferred_key = customer;
  }

  // Runs when the customer is opened and repeats the filter with which add_customer counted.
  void add_contracts(Node& customer_node, std::size_t customer) const {
    const auto& customer_info = std::get<CustomerInfo>(customer_node.info);
    const std::string_view cid_text =
        key_text(keys_.at(g_.customers.first_row[customer], kCustomerId));
    const std::span<const std::size_t> contracts = g_.contracts_of_customer.of(customer);
    // An upper bound, since contracts hidden in the difference view are counted as well.
    customer_node.children.reserve(contracts.size() * (with_category_rows_ ? 2 : 1));
    for (std::size_t contract : contracts) {
      if (!shown_contract(contract)) continue;
      const std::size_t first = g_.contracts.first_row[contract];
      const std::string_view ctid_text = key_text(keys_.at(first, kContractId));
      if (with_category_rows_) {
        ContractKey key{std::string(cid_text), std::string(ctid_text)};
        // The lookup needs the whole key, so it has to come before the two ids are moved out of it
        // below.
        std::shared_ptr<const MonthCodes> codes = category_map_.share(key);
        add_child(
            customer_node, NodeKind::Category,
            CategoryInfo{std::move(key.customer_id), std::move(key.contract_id), std::move(codes)});
      }
      // The contract takes over its customer's tint, so the options are not needed any more when a
      // customer is opened.
      Node& node =
          add_child(customer_node, NodeKind::Contract,
                    ContractInfo{qstring(ctid_text), qtext(keys_.at(first, kContractName)),
                                 slice(g_.contract_totals, contract), customer_info.brush});
      const std::span<const std::size_t> rows = g_.rows_of_contract.of(contract);
      // Only counts the lines. add_lines relies on this number for the size of its figure block
      // and of its child list.
      node.deferred_count = static_cast<int>(std::count_if(
          rows.begin(), rows.end(), [this](std::size_t row) { return shown_line(row); }));
      node.deferred_key = static_cast<std::int64_t>(contract);
    }
  }

  // Goes through the lines twice: first to gather all their figures into one block, then to make
  // the rows, each with a slice of that block. The customer is read from the parent node, so the
  // contract must already hang in the tree.
  void add_lines(Node& contract_node, std::size_t contract) const {
    const auto& customer_info = std::get<CustomerInfo>(contract_node.parent->info);
    const auto& contract_info = std::get<ContractInfo>(contract_node.info);
    const std::size_t first = g_.contracts.first_row[contract];
    ContractLineContext ctx;
    ctx.cid = customer_info.cid;
    ctx.cid_text = key_text(keys_.at(first, kCustomerId));
    ctx.ctid = contract_info.ctid;
    // Lines can be assigned only on the ledger tree, and only when the customer id is a real one,
    // because an assignment is keyed by it.
    ctx.interactive = is_ledger_ && !is_missing_sentinel(ctx.cid_text);
    ctx.unassigned =
        ctx.interactive && key_text(keys_.at(first, kContractId)) == SENTINEL_UNCATEGORIZED;
    const std::span<const std::size_t> rows = g_.rows_of_contract.of(contract);
    // The figures of the contract's shown lines, row-major, in one block they share.
    const std::size_t months = g_.month_count;
    auto block = std::make_shared<std::vector<double>>();
    block->reserve(static_cast<std::size_t>(contract_node.deferred_count) * months);
    for (std::size_t row : rows) {
      if (!shown_line(row)) continue;
      for (std::size_t m = 0; m < months; ++m) {
        // Each month is a table of one column, hence column 0. A month the pivot lacks is filled
        // with 0.0 so that all lines have the same number of figures.
        block->push_back(months_[m] ? months_[m]->at(row, 0).to_double() : 0.0);
      }
    }
    // The block is complete before it is shared; the slices made below refer to it and no longer
    // change it.
    const detail::FigureBlock values = std::move(block);
    contract_node.children.reserve(static_cast<std::size_t>(contract_node.deferred_count));
    std::size_t line = 0;
    for (std::size_t row : rows) {
      if (!shown_line(row)) continue;
      add_line(contract_node, row, ctx, MonthValues(values, line * months, months));
      ++line;
    }
  }

  // An assignment is found by reference text and customer id together. A null reference is looked
  // up as the empty text. The early return avoids making both strings for lines that cannot match.
  [[nodiscard]] bool manually_assigned(const ContractLineContext& ctx, const Value& ref) const {
    if (!ctx.interactive || assigned_refs_.empty()) return false;
    const std::string ref_text = ref.is_text() ? std::string(ref.as_text()) : std::string();
    return assigned_refs_.contains(AssignmentKey{ref_text, std::string(ctx.cid_text)});
  }

  void add_line(Node& contract, std::size_t row, const ContractLineContext& ctx,
                MonthValues values) const {
    const Value& detail = keys_.at(row, kDetailKey);
    LineInfo line;
    // Texts stay texts: reading them here would touch every key's memory for nothing.
    line.ref = detail.is_text() || detail.is_null() ? detail : text_form(detail);
    line.ref_label = is_ledger_;
    line.month_values = std::move(values);
    line.cid = ctx.cid;
    line.is_interactive = ctx.interactive;
    // Left unset for an unassigned line, so that no contract id is reported for it.
    if (ctx.interactive && !ctx.unassigned) line.assigned_ctid = ctx.ctid;
    // Reads line.ref, which must be set by now, and decides both whether the assignment can be
    // cleared and how the line looks.
    line.can_clear = manually_assigned(ctx, line.ref);
    style_line(line, ctx, line.can_clear);
    add_child(contract, NodeKind::Line, std::move(line));
  }

  // The visible months' columns of the pivot, shared with it; a month it lacks has none.
  static std::vector<std::shared_ptr<const Table>> month_columns(
      const Table& pivot, const std::vector<std::optional<std::size_t>>& cols) {
    std::vector<std::shared_ptr<const Table>> out;
    for (const std::optional<std::size_t>& col : cols) {
      // A missing month gets a null entry instead of being skipped, which keeps index m on the
      // same month here and in the figures.
      out.push_back(col ? std::make_shared<const Table>(
                              pivot.select_columns(std::span<const std::size_t>(&*col, 1)))
                        : nullptr);
    }
    return out;
  }

  Table keys_;  // the pivot's key columns, shared with it
  // Must stay declared before months_: fields are initialised in this order, and months_ reads the
  // month columns from g_ after the grouping was moved into it.
  detail::GroupedPivot g_;
  std::vector<std::shared_ptr<const Table>> months_;
  bool is_ledger_;
  bool is_diff_view_;
  bool with_category_rows_;
  CategoryMap category_map_;  // a copy shares the month maps, which never change
  AssignmentKeySet assigned_refs_;
};

}  // namespace

namespace {

// The common part of both entry points. The layout comes as a function because it is needed only
// when there are rows; without rows it is never called, the root stays empty and no child maker is
// passed on.
PreparedTree prepare(const Table& pivot_df, const detail::RowSet& rows, bool any_rows,
                     const std::function<detail::ContractLayout()>& layout,
                     std::optional<std::size_t> highlight_col, std::size_t shown_cols,
                     const std::vector<MonthLabel>& visible_months, const TreeOptions& options) {
  // The name takes the first header, so visible month i stands in column i + 1.
  QStringList headers{QStringLiteral("Name")};
  for (const MonthLabel& month : visible_months) headers.push_back(QString::fromStdString(month));
  std::unique_ptr<Node> root = make_root();
  std::shared_ptr<const ChildMaker> maker;

  if (any_rows) {
    // kDetailKey is 4, so four columns are refused and five pass. The check comes before the
    // grouping and the TreeMaker read the key columns.
    if (shown_cols <= kDetailKey)
      throw TableError("a month pivot needs five key columns, got " + std::to_string(shown_cols));
    auto tree = std::make_shared<TreeMaker>(
        pivot_df, detail::group_pivot(pivot_df, layout(), rows, highlight_col, visible_months),
        options);
    // Customers go in before the total, which makes the total the last row.
    tree->add_customers(*root, options);
    // Summed over every row, also those the difference view hides.
    add_child(*root, NodeKind::Total, TotalInfo{tree->grand_totals()});
    maker = std::move(tree);
  }
  return PreparedTree(std::move(root), std::move(headers), visible_months, options.manual_keys,
                      std::move(maker));
}

}  // namespace

struct PivotLayout {
  detail::ContractLayout rows;
};

// Compares the addresses of the four columns that name customer and contract, not their contents,
// so asking again costs little however long the pivot is. keys_ keeps those columns alive, so
// their addresses cannot be taken by the columns of another pivot.
std::shared_ptr<const PivotLayout> PivotLayoutCache::layout_of(const Table& pivot_df) {
  constexpr std::size_t kKeys = 4;
  bool same = layout_ != nullptr && pivot_df.cols() >= kKeys && keys_.rows() == pivot_df.rows();
  for (std::size_t c = 0; same && c < kKeys; ++c) same = &keys_.column(c) == &pivot_df.column(c);
  if (!same) {
    // A pivot with fewer than four columns is never recognised again, and its layout is made anew
    // on each call. A layout handed out earlier stays valid for whoever holds it.
    layout_ = std::make_shared<const PivotLayout>(PivotLayout{detail::contract_layout(pivot_df)});
    const std::size_t key_cols[] = {0, 1, 2, 3};
    keys_ = pivot_df.cols() >= kKeys ? pivot_df.select_columns(key_cols) : Table{};
  }
  return layout_;
}

// Takes every row of the pivot. The highlight month is looked up among all columns, so it counts
// here even when it is not one of the visible months.
PreparedTree prepare_tree(const Table& pivot_df, const MonthLabel& selected_highlight_month,
                          const std::vector<MonthLabel>& visible_months,
                          const TreeOptions& options) {
  return prepare(
      pivot_df, detail::RowSet(pivot_df.rows(), {}, true), !pivot_df.empty(),
      [&pivot_df] { return detail::contract_layout(pivot_df); },
      pivot_df.find(selected_highlight_month), pivot_df.cols(), visible_months, options);
}

PreparedTree prepare_tree_of_rows(const Table& pivot_df, const PivotLayout* layout,
                                  std::span<const std::size_t> rows,
                                  const MonthLabel& selected_highlight_month,
                                  const std::vector<MonthLabel>& visible_months,
                                  const TreeOptions& options) {
  if (!rows.empty() && layout == nullptr) throw std::invalid_argument("rows without a layout");
  // The table these rows stand for has the key columns and the visible months only.
  std::size_t shown_cols = 0;
  // Columns that are not months count in full, months only when visible and present. Five key
  // columns and 24 months with 3 of them visible give 8, the width of the narrowed table.
  for (const std::string& name : pivot_df.names()) {
    if (!is_month_column(name)) ++shown_cols;
  }
  for (const MonthLabel& month : visible_months) {
    if (pivot_df.has(month)) ++shown_cols;
  }
  // A highlight month that is not visible would be absent from the narrowed table, so it is
  // treated as not found although the pivot may have it.
  const bool visible_highlight = std::find(visible_months.begin(), visible_months.end(),
                                           selected_highlight_month) != visible_months.end();
  // The layout is dereferenced only inside the function, which prepare() calls only when rows are
  // listed. That is why a null layout is accepted with an empty list.
  return prepare(
      pivot_df, detail::RowSet(pivot_df.rows(), rows, false), !rows.empty(),
      [&] { return detail::restrict_layout(layout->rows, pivot_df.rows(), rows); },
      visible_highlight ? pivot_df.find(selected_highlight_month) : std::nullopt, shown_cols,
      visible_months, options);
}

std::unique_ptr<QAbstractItemModel> build_qt_model(const Table& pivot_df,
                                                   const MonthLabel& selected_highlight_month,
                                                   const std::vector<MonthLabel>& visible_months,
                                                   const TreeOptions& options) {
  return make_tree_model(prepare_tree(pivot_df, selected_highlight_month, visible_months, options));
}

}  // namespace corvanta
