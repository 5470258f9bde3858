#include "export/grouped_sheet.h"

#include <cstdint>
#include <numeric>
#include <span>

#include "export/column_sums.h"
#include "export/table_sheet.h"
#include "table/ops.h"

namespace corvanta {
namespace {

constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractName = 3;
constexpr std::size_t kDetail = 4;
constexpr std::size_t kFirstValue = 5;
// Customer name, contract name and detail columns come first on the sheet.
constexpr std::uint16_t kOutputKeys = 3;

enum class Level : std::uint8_t { Customer = 0, Contract = 1, Detail = 2 };

struct CustomerGroup {
  std::vector<std::size_t> rows;               // in sorted order
  std::vector<std::uint32_t> contract_groups;  // in order of first appearance
};

// The customer and contract groups of the sorted rows, each in order of first appearance.
struct Outline {
  std::vector<CustomerGroup> customers;
  std::vector<std::vector<std::size_t>> contracts;  // rows of every contract group, sorted order
  [[nodiscard]] std::size_t sheet_rows(std::size_t detail_rows) const {
    return 1 + customers.size() + contracts.size() + detail_rows;
  }
};

Outline build_outline(const Table& df) {
  const std::size_t sort_keys[] = {kCustomerName, kContractName};
  const std::vector<std::size_t> order = stable_sort_order(df, sort_keys);
  const std::size_t customer_keys[] = {0, 1};
  const std::size_t contract_keys[] = {0, 1, 2, 3};
  const Groups customers = group_rows(df, customer_keys, GroupOrder::FirstAppearance, order);
  const Groups contracts = group_rows(df, contract_keys, GroupOrder::FirstAppearance, order);

  Outline outline;
  outline.customers.resize(customers.count());
  outline.contracts.resize(contracts.count());
  for (std::size_t r : order) {
    CustomerGroup& customer = outline.customers[customers.group_of_row[r]];
    const std::uint32_t contract = contracts.group_of_row[r];
    customer.rows.push_back(r);
    if (outline.contracts[contract].empty()) customer.contract_groups.push_back(contract);
    outline.contracts[contract].push_back(r);
  }
  return outline;
}

// Summary cells of a group, one per value column; null where the summary has none.
class Summariser {
 public:
  Summariser(const Table& df, const SummaryFn& summary_fn) : df_(df), summary_fn_(summary_fn) {
    for (std::size_t c = kFirstValue; c < df.cols(); ++c) vcols_.push_back(df.name(c));
  }

  [[nodiscard]] std::vector<Value> cells(std::span<const std::size_t> rows) const {
    std::vector<Value> out(vcols_.size());
    if (!summary_fn_) {
      // The default sums straight from the table, without a copy of the group.
      for (std::size_t v = 0; v < vcols_.size(); ++v) {
        out[v] = column_total(df_.column(kFirstValue + v), rows, vcols_[v]);
      }
      return out;
    }
    const std::map<std::string, Value> summary = summary_fn_(df_.take_rows(rows), vcols_);
    for (std::size_t v = 0; v < vcols_.size(); ++v) {
      if (auto it = summary.find(vcols_[v]); it != summary.end()) out[v] = it->second;
    }
    return out;
  }

 private:
  const Table& df_;
  const SummaryFn& summary_fn_;
  std::vector<std::string> vcols_;
};

// Writes sheet rows in order; every row is complete before the next one starts.
class GroupedRowWriter {
 public:
  explicit GroupedRowWriter(Sheet& sheet) : sheet_(sheet) {}

  void header(const Table& df) {
    std::uint16_t col = 0;
    for (std::size_t c : {kCustomerName, kContractName, kDetail})
      sheet_.write_text(0, col++, df.name(c));
    for (std::size_t c = kFirstValue; c < df.cols(); ++c) sheet_.write_text(0, col++, df.name(c));
  }

  // One row: the key cell in its own column (the others empty), then the value cells.
  void row(Level level, const Value& key, std::span<const Value> values) {
    const auto level_number = static_cast<std::uint8_t>(level);
    const CellStyle style = level == Level::Customer ? CellStyle::Bold : CellStyle::Plain;
    if (level != Level::Customer) sheet_.hide_in_outline(next_row_, level_number);
    for (std::uint16_t col = 0; col < kOutputKeys; ++col) {
      sheet_.write(next_row_, col, col == level_number ? key : Value::null(), style);
    }
    for (std::size_t v = 0; v < values.size(); ++v) {
      sheet_.write(next_row_, static_cast<std::uint16_t>(kOutputKeys + v), values[v], style);
    }
    ++next_row_;
  }

 private:
  Sheet& sheet_;
  std::uint32_t next_row_ = 1;
};

}  // namespace

std::map<std::string, Value> _default_summary(const Table& group,
                                              const std::vector<std::string>& vcols) {
  std::vector<std::size_t> all_rows(group.rows());
  std::iota(all_rows.begin(), all_rows.end(), std::size_t{0});
  std::map<std::string, Value> out;
  for (const std::string& name : vcols)
    out[name] = column_total(group.column(name), all_rows, name);
  return out;
}

void write_grouped_sheet(Workbook& writer, const std::string& sheet_name, const Table* df,
                         const SummaryFn& summary_fn) {
  if (df == nullptr) {
    (void)writer.add_sheet(sheet_name);
    return;
  }
  if (df->empty() || df->cols() == 0) {
    write_table_sheet(writer, sheet_name, *df);
    return;
  }
  if (df->cols() < kFirstValue) {
    throw ExportError("Sheet '" + sheet_name + "' cannot be grouped: its table has " +
                      std::to_string(df->cols()) + " columns where at least five are needed.");
  }
  const Outline outline = build_outline(*df);
  check_sheet_size(sheet_name, outline.sheet_rows(df->rows()), df->cols() - 2);
  const Summariser summariser(*df, summary_fn);

  Sheet sheet = writer.add_sheet(sheet_name);
  sheet.set_summary_rows_above();
  GroupedRowWriter rows(sheet);
  rows.header(*df);
  std::vector<Value> detail_values(df->cols() - kFirstValue);
  for (const CustomerGroup& customer : outline.customers) {
    rows.row(Level::Customer, df->at(customer.rows.front(), kCustomerName),
             summariser.cells(customer.rows));
    for (std::uint32_t contract : customer.contract_groups) {
      const std::vector<std::size_t>& members = outline.contracts[contract];
      rows.row(Level::Contract, df->at(members.front(), kContractName), summariser.cells(members));
      for (std::size_t r : members) {
        for (std::size_t v = 0; v < detail_values.size(); ++v) {
          detail_values[v] = df->at(r, kFirstValue + v);
        }
        rows.row(Level::Detail, df->at(r, kDetail), detail_values);
      }
    }
  }
}

}  // namespace corvanta
