/*
 * Writes the export workbook in a plain way, as the reference the random comparison tests hold the
 * real export against. Sheets are written in a fixed order, and the first failure leaves by
 * exception, so that order decides which one is reported. For a grouped sheet, the rows are first
 * arranged into customers and their contracts, then written top down in one pass, each group's
 * summary row above its members.
 */
#include "export/export_the_old_way.h"

#include <cstdint>
#include <span>

#include "export/backlog_sheet.h"
#include "export/column_sums.h"
#include "export/summary_sheet.h"
#include "export/table_sheet.h"
#include "table/ops.h"

namespace corvanta::testing {
namespace {

// Input columns by position, and the three name columns the sheet starts with.
enum Column : std::size_t { kCustomerName = 1, kContractName = 3, kDetail = 4, kFirstValue = 5 };
// The two id columns are not written, so input column 5, the first value, lands in output column
// 3.
constexpr std::uint16_t kOutputKeys = 3;

// The number serves twice: as the row's outline level and as the output column that holds its key.
enum class Level : std::uint8_t { Customer = 0, Contract = 1, Detail = 2 };

struct CustomerGroup {
  std::vector<std::size_t> rows;
  // Indexes into Outline::contracts, in the order the contracts are written.
  std::vector<std::uint32_t> contract_groups;
};

struct Outline {
  std::vector<CustomerGroup> customers;
  std::vector<std::vector<std::size_t>> contracts;
};

// Sorts by the two names, then groups by ids and names together, so customers who share a name but
// not an id stay apart. Rows with names B, A, A and ids 2, 1, 3 give the groups A/1, A/3, B/2. The
// sort is stable, so rows with equal names keep their table order.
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
    // An empty list marks the contract's first row. This must come before the push below, or the
    // contract would never be listed under its customer and its rows would not be written.
    if (outline.contracts[contract].empty()) customer.contract_groups.push_back(contract);
    outline.contracts[contract].push_back(r);
  }
  return outline;
}

// One cell per value column, in column order. Without a summary function these are column totals;
// with one, names it returns that are no value column are ignored, and columns it leaves out keep
// a default Value.
std::vector<Value> summary_cells(const Table& df, const SummaryFn& summary_fn,
                                 std::span<const std::size_t> rows) {
  std::vector<std::string> vcols;
  for (std::size_t c = kFirstValue; c < df.cols(); ++c) vcols.push_back(df.name(c));
  std::vector<Value> out(vcols.size());
  if (!summary_fn) {
    for (std::size_t v = 0; v < vcols.size(); ++v) {
      out[v] = column_total(df.column(kFirstValue + v), rows, vcols[v]);
    }
    return out;
  }
  const std::map<std::string, Value> summary = summary_fn(df.take_rows(rows), vcols);
  for (std::size_t v = 0; v < vcols.size(); ++v) {
    if (auto it = summary.find(vcols[v]); it != summary.end()) out[v] = it->second;
  }
  return out;
}

// A contract row, for example, has level 1: its key goes to column 1, with null in columns 0 and
// 2, and the values start at column 3.
void write_row(Sheet& sheet, std::uint32_t row, Level level, const Value& key,
               std::span<const Value> values) {
  const auto level_number = static_cast<std::uint8_t>(level);
  const CellStyle style = level == Level::Customer ? CellStyle::Bold : CellStyle::Plain;
  if (level != Level::Customer) sheet.hide_in_outline(row, level_number);
  for (std::uint16_t col = 0; col < kOutputKeys; ++col) {
    sheet.write(row, col, col == level_number ? key : Value::null(), style);
  }
  for (std::size_t v = 0; v < values.size(); ++v) {
    sheet.write(row, static_cast<std::uint16_t>(kOutputKeys + v), values[v], style);
  }
}

Table copy_of(const TableRows& part) { return part.table.take_rows(part.rows); }

void write_sheets(Workbook& workbook, const ExportInputs& inputs) {
  const std::pair<const char*, const std::optional<TableRows>*> pivots[] = {
      {"Contracts", &inputs.contracts},
      {"Ledger_Actuals", &inputs.ledger_actuals},
      {"Ledger_MoM_Changes", &inputs.ledger_mom_changes}};
  for (const auto& [name, part] : pivots) {
    // A pivot that was never built is passed on as a null pointer and still gets its sheet, a
    // blank one.
    const std::optional<Table> copy = *part ? std::optional<Table>(copy_of(**part)) : std::nullopt;
    write_grouped_sheet_the_old_way(workbook, name, copy ? &*copy : nullptr);
  }
  // Checked after the pivots, so a failure in one of those is reported before this one.
  if (inputs.p_l_diff == nullptr) {
    throw ExportError(
        "The ledger figures were never loaded, so the MRR summary cannot be "
        "computed; no workbook was saved.");
  }
  const CategoryMap no_categories;
  const std::optional<Table> summary =
      mrr_summary_table(inputs.category_map != nullptr ? *inputs.category_map : no_categories,
                        *inputs.p_l_diff, inputs.visible_months);
  if (summary) write_table_sheet(workbook, "MRR_Summary", *summary);
  const std::pair<const char*, const Table*> backlogs[] = {
      {"Backlog_General_PS", inputs.backlog_general},
      {"Backlog_Recurring_PS", inputs.backlog_recurring}};
  for (const auto& [name, backlog] : backlogs) {
    // Unlike a pivot, a missing or empty backlog gets no sheet at all.
    if (backlog == nullptr || backlog->empty()) continue;
    const Table prepared = prepare_backlog_table(*backlog);
    write_grouped_sheet_the_old_way(workbook, name, &prepared, _backlog_summary);
  }
}

}  // namespace

void write_grouped_sheet_the_old_way(Workbook& writer, const std::string& sheet_name,
                                     const Table* df, const SummaryFn& summary_fn) {
  if (df == nullptr) {
    (void)writer.add_sheet(sheet_name);
    return;
  }
  // An empty table has no groups to outline, so it goes out as a plain table sheet, before the
  // column count is checked.
  if (df->empty() || df->cols() == 0) {
    write_table_sheet(writer, sheet_name, *df);
    return;
  }
  // Five columns are enough and mean no value columns; with fewer, the unsigned subtraction of
  // kFirstValue below would wrap.
  if (df->cols() < kFirstValue) {
    throw ExportError("Sheet '" + sheet_name + "' cannot be grouped: its table has " +
                      std::to_string(df->cols()) + " columns where at least five are needed.");
  }
  const Outline outline = build_outline(*df);
  // The header plus a row for each customer, contract and detail: 2 customers, 3 contracts and 10
  // details need 16 rows. Checked before the sheet is added.
  check_sheet_size(sheet_name, 1 + outline.customers.size() + outline.contracts.size() + df->rows(),
                   df->cols() - 2);
  Sheet sheet = writer.add_sheet(sheet_name);
  sheet.set_summary_rows_above();
  std::uint16_t col = 0;
  for (std::size_t c : {kCustomerName, kContractName, kDetail})
    sheet.write_text(0, col++, df->name(c));
  for (std::size_t c = kFirstValue; c < df->cols(); ++c) sheet.write_text(0, col++, df->name(c));
  std::uint32_t row = 1;
  // Reused for every detail row; each one overwrites all of its cells.
  std::vector<Value> detail_values(df->cols() - kFirstValue);
  for (const CustomerGroup& customer : outline.customers) {
    // A group has at least one row, and the name is part of its key, so the first row can speak
    // for all.
    write_row(sheet, row++, Level::Customer, df->at(customer.rows.front(), kCustomerName),
              summary_cells(*df, summary_fn, customer.rows));
    for (std::uint32_t contract : customer.contract_groups) {
      const std::vector<std::size_t>& members = outline.contracts[contract];
      write_row(sheet, row++, Level::Contract, df->at(members.front(), kContractName),
                summary_cells(*df, summary_fn, members));
      for (std::size_t r : members) {
        for (std::size_t v = 0; v < detail_values.size(); ++v) {
          detail_values[v] = df->at(r, kFirstValue + v);
        }
        write_row(sheet, row++, Level::Detail, df->at(r, kDetail), detail_values);
      }
    }
  }
}

// When write_sheets throws, close is not reached; dealing with a leftover file is up to the
// caller.
void export_workbook_the_old_way(const ExportInputs& inputs, const std::filesystem::path& file) {
  Workbook workbook(file);
  write_sheets(workbook, inputs);
  workbook.close();
}

}  // namespace corvanta::testing
