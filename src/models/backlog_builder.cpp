/*
 * Builds the backlog tree: customers, their contracts, the months of each contract, and a closing
 * total. The rows are sorted once, grouped by customer and by contract over that order, and then
 * each contract's rows are summed into a ContractEntry. Amounts flow upwards, from contracts to
 * customer to report total, and a customer's node is created only once its amounts are known. The
 * finished tree is handed to the model, which takes ownership of it.
 */
#include "models/backlog_builder.h"

#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

#include "models/mrr_model.h"
#include "models/node.h"
#include "table/ops.h"

namespace corvanta {
namespace {

struct BacklogColumns {
  // Looks the columns up by name once, so that the loops over rows can use positions; the
  // positions fit only the table they were taken from.
  explicit BacklogColumns(const Table& t)
      : customer_id(t.index("customer_id")),
        customer_name(t.index("customer_name")),
        contract_id(t.index("contract_id")),
        contract_name(t.index("contract_name")),
        month(t.index("month")),
        amount(t.index("amount")),
        billed(t.index("billed")) {}
  std::size_t customer_id, customer_name, contract_id, contract_name, month, amount, billed;
};

struct MonthBilled {
  QString month;
  double billed = 0.0;
};

struct ContractEntry {
  QString ctid;
  QString ctname;
  BacklogAmounts amounts;
  std::vector<MonthBilled> months;  // ascending
};

QString qtext(const Value& v) { return QString::fromStdString(text_form_string(v)); }

// One contract group's figures; `rows` are in sorted order, so their months ascend.
ContractEntry contract_entry(const Table& t, const BacklogColumns& cols,
                             const std::vector<std::size_t>& rows) {
  // Names and ids come from the first row, so `rows` must not be empty; the group's keys make them
  // the same in every row.
  ContractEntry entry;
  entry.ctid = qtext(t.at(rows.front(), cols.contract_id));
  entry.ctname = qtext(t.at(rows.front(), cols.contract_name));
  CompensatedSum tcv;
  CompensatedSum billed;
  // The inner loop does the advancing: rows for months A, A, B move i from 0 to 2 to 3 and give
  // two entries. It relies on a month matching itself, as otherwise i would stand still. Equal
  // months must be adjacent, or one month would get several entries.
  for (std::size_t i = 0; i < rows.size();) {
    const Value& month = t.at(rows[i], cols.month);
    CompensatedSum month_billed;
    for (; i < rows.size() && same_key(t.at(rows[i], cols.month), month); ++i) {
      tcv.add(t.at(rows[i], cols.amount).to_double());
      billed.add(t.at(rows[i], cols.billed).to_double());
      month_billed.add(t.at(rows[i], cols.billed).to_double());
    }
    entry.months.push_back({qtext(month), month_billed.value()});
  }
  entry.amounts.tcv = tcv.value();
  entry.amounts.billed = billed.value();
  entry.amounts.remaining = entry.amounts.tcv - entry.amounts.billed;
  return entry;
}

void add_amounts(BacklogAmounts& into, const BacklogAmounts& amounts) {
  into.tcv += amounts.tcv;
  into.billed += amounts.billed;
  into.remaining += amounts.remaining;
}

void add_contract_nodes(Node& customer, const std::vector<ContractEntry>& contracts) {
  for (const ContractEntry& entry : contracts) {
    Node& contract = add_child(customer, NodeKind::BacklogContract,
                               BacklogContractInfo{entry.ctid, entry.ctname, entry.amounts});
    // Runs down from the contract's full value: with a tcv of 1200 and 100 then 400 billed, the
    // months show 1100 and 700. The last balance matches the contract's remaining amount, apart
    // from rounding, since that one comes from compensated sums.
    double balance = entry.amounts.tcv;
    for (const MonthBilled& month : entry.months) {
      balance -= month.billed;
      add_child(contract, NodeKind::BacklogMonth,
                BacklogMonthInfo{month.month, month.billed, balance});
    }
  }
}

}  // namespace

std::unique_ptr<QAbstractItemModel> build_backlog_model(const Table* backlog_df,
                                                        const ContractKeySet* has_remaining_keys,
                                                        bool outstanding_only) {
  QStringList headers{QStringLiteral("Name"), QStringLiteral("TCV"),
                      QStringLiteral("Billed to Date"), QStringLiteral("Remaining Balance")};
  std::unique_ptr<Node> root = make_root();

  // Without rows the columns are not even looked up, and the result is a model with headers and an
  // empty tree.
  if (backlog_df != nullptr && !backlog_df->empty()) {
    const Table& t = *backlog_df;
    const BacklogColumns cols(t);
    // The month comes last so that it ascends within a contract. Ids are not sort keys, so two
    // contracts of one name may have their rows interleaved here; the grouping by id below
    // separates them and keeps each one's months in order.
    const std::size_t sort_keys[] = {cols.customer_name, cols.contract_name, cols.month};
    const std::vector<std::size_t> order = stable_sort_order(t, sort_keys);
    const std::size_t customer_keys[] = {cols.customer_id, cols.customer_name};
    const std::size_t contract_keys[] = {cols.customer_id, cols.customer_name, cols.contract_id,
                                         cols.contract_name};
    // Numbering groups by first appearance in the sorted order makes ascending group numbers
    // follow the names, which the loops below rely on for the order of nodes.
    const Groups customers = group_rows(t, customer_keys, GroupOrder::FirstAppearance, order);
    const Groups contracts = group_rows(t, contract_keys, GroupOrder::FirstAppearance, order);

    std::vector<std::vector<std::size_t>> rows_of_contract(contracts.count());
    for (std::size_t row : order) rows_of_contract[contracts.group_of_row[row]].push_back(row);
    std::vector<std::vector<std::uint32_t>> contracts_of_customer(customers.count());
    // The contract keys include the customer keys, so a contract's rows all share one customer and
    // its first row is enough to find it.
    for (std::uint32_t c = 0; c < contracts.count(); ++c)
      contracts_of_customer[customers.group_of_row[contracts.first_row[c]]].push_back(c);

    // A null set counts as empty: with outstanding_only every contract is then left out, and
    // without it the set is not consulted.
    static const ContractKeySet kNoKeys;
    const ContractKeySet& keys = has_remaining_keys != nullptr ? *has_remaining_keys : kNoKeys;
    BacklogAmounts report;
    for (std::uint32_t customer = 0; customer < customers.count(); ++customer) {
      std::vector<ContractEntry> listed;
      for (std::uint32_t contract : contracts_of_customer[customer]) {
        const std::size_t first = contracts.first_row[contract];
        if (outstanding_only &&
            !keys.contains(ContractKey{text_form_string(t.at(first, cols.customer_id)),
                                       text_form_string(t.at(first, cols.contract_id))})) {
          continue;
        }
        listed.push_back(contract_entry(t, cols, rows_of_contract[contract]));
      }
      // A customer whose contracts were all filtered out gets no node and adds nothing to the
      // report total.
      if (listed.empty()) continue;

      BacklogAmounts amounts;
      for (const ContractEntry& entry : listed) add_amounts(amounts, entry.amounts);
      add_amounts(report, amounts);
      const std::size_t first = customers.first_row[customer];
      Node& node = add_child(*root, NodeKind::BacklogCustomer,
                             BacklogCustomerInfo{qtext(t.at(first, cols.customer_id)),
                                                 qtext(t.at(first, cols.customer_name)), amounts});
      add_contract_nodes(node, listed);
    }
    // Added last so that it closes the list, and only if at least one customer is shown.
    if (!root->children.empty()) add_child(*root, NodeKind::BacklogTotal, BacklogTotalInfo{report});
  }
  return std::make_unique<detail::MRRModel>(std::move(root), std::move(headers),
                                            std::vector<MonthLabel>{});
}

}  // namespace corvanta
