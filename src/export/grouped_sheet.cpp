/*
 * Builds a collapsible sheet in two stages. The layout stage groups the chosen rows, checks that
 * the sheet fits and computes the summaries, all without a workbook; the writing stage then emits
 * header, customer, contract and detail rows from that layout. Both stages number the groups
 * alike, a customer and then its contracts, so a change to one walk must be made in the other. An
 * exception thrown while summing is kept in the layout and rethrown when the writing reaches that
 * group's row.
 */
#include "export/grouped_sheet.h"

#include <cstdint>
#include <numeric>
#include <span>

#include "export/column_sums.h"
#include "export/table_sheet.h"

namespace corvanta {
namespace {

constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractName = 3;
constexpr std::size_t kDetail = 4;
// A position in the table, not on the sheet: the two id columns are dropped, so table column 5
// lands in sheet column 3.
constexpr std::size_t kFirstValue = 5;
// Customer name, contract name and detail columns come first on the sheet.
constexpr std::uint16_t kOutputKeys = 3;

// Needs a table of at least five columns, which lay_out_grouped_sheet checks; with exactly five
// the list is empty.
std::vector<std::string> value_column_names(const Table& df) {
  return {df.names().begin() + kFirstValue, df.names().end()};
}

// Fills layout.summaries group by group in sheet order; a failure is kept in the layout, and the
// groups after it are left unsummed, as the writing stops there.
class Summaries {
 public:
  // Keeps references into the layout, so its table and outline must be filled in before this runs.
  Summaries(GroupedSheetLayout& layout, const SummaryFn& summary_fn)
      : layout_(layout),
        outline_(layout.outline),
        summary_fn_(summary_fn),
        vcols_(value_column_names(layout.table)) {
    for (std::size_t v = 0; v < vcols_.size(); ++v) {
      columns_.push_back(&layout.table.column(kFirstValue + v));
    }
    const std::size_t groups = outline_.customers() + outline_.contracts.size();
    // Nulls up front, so a cell that no summary fills is still defined and stays empty on the
    // sheet.
    layout_.summaries.assign(groups * vcols_.size(), Value::null());
  }

  // `group` is the row index into layout.summaries. A customer with two contracts that starts at
  // group 0 takes groups 0, 1 and 2, and the next customer starts at 3.
  void make() {
    std::size_t group = 0;
    for (std::size_t c = 0; c < outline_.customers(); ++c) {
      const std::size_t first = outline_.customer_contracts[c];
      const std::size_t last = outline_.customer_contracts[c + 1];
      try {
        // One pass serves only when both totals would take the cells in the same order, since the
        // order of additions can change a floating-point sum. A caller's summary function needs
        // each group as a table, so it takes the other path.
        if (!summary_fn_ && outline_.sorted_customer_rows.empty()) {
          sum_customer_and_contracts(group, first, last);
          group += 1 + last - first;
          continue;
        }
        summarise(group, customer_rows(c));
        ++group;
        for (std::size_t k = first; k < last; ++k, ++group) summarise(group, contract_rows(k));
      } catch (...) {
        // `group` moves on only after a success, so here it names the row that failed. In the
        // one-pass case that is the customer's row even for a cell of a later contract, because
        // each cell is added to the customer's total first.
        layout_.failed_summary = group;
        layout_.failure = std::current_exception();
        return;
      }
    }
  }

 private:
  std::span<const std::size_t> rows_at(const std::vector<std::size_t>& rows,
                                       GroupedOutline::Contract span) const {
    return std::span(rows).subspan(span.begin, span.end - span.begin);
  }
  // Falls back to detail_rows when no separate sorted order was kept; customer_span fits either
  // list.
  std::span<const std::size_t> customer_rows(std::size_t c) const {
    const auto& rows = outline_.sorted_customer_rows.empty() ? outline_.detail_rows
                                                             : outline_.sorted_customer_rows;
    return rows_at(rows, outline_.customer_span(c));
  }
  std::span<const std::size_t> contract_rows(std::size_t k) const {
    return rows_at(outline_.detail_rows, outline_.contracts[k]);
  }
  Value* cells_of(std::size_t group) { return layout_.summaries.data() + group * vcols_.size(); }

  // The default sums of a customer whose rows in sheet order are its rows in sorted order: every
  // cell adds to its contract's total and to the customer's in one pass, in the order the
  // customer's and each contract's own totals would take them.
  void sum_customer_and_contracts(std::size_t group, std::size_t first, std::size_t last) {
    for (std::size_t v = 0; v < vcols_.size(); ++v) {
      const Cells& column = *columns_[v];
      ColumnTotal customer;
      for (std::size_t k = first; k < last; ++k) {
        ColumnTotal contract;
        for (std::size_t r : contract_rows(k)) {
          customer.add(column[r], vcols_[v]);
          contract.add(column[r], vcols_[v]);
        }
        // The customer's own row comes first, hence the 1. With group 6, first 4 and k 5, the
        // contract's total goes to row 8.
        cells_of(group + 1 + k - first)[v] = contract.value();
      }
      cells_of(group)[v] = customer.value();
    }
  }

  void summarise(std::size_t group, std::span<const std::size_t> rows) {
    Value* cells = cells_of(group);
    if (!summary_fn_) {
      for (std::size_t v = 0; v < vcols_.size(); ++v) {
        cells[v] = column_total(*columns_[v], rows, vcols_[v]);
      }
      return;
    }
    // The function gets a table of just these rows with the id and name columns still in it; its
    // results are matched to value columns by name.
    const std::map<std::string, Value> summary = summary_fn_(layout_.table.take_rows(rows), vcols_);
    for (std::size_t v = 0; v < vcols_.size(); ++v) {
      if (auto it = summary.find(vcols_[v]); it != summary.end()) cells[v] = it->second;
    }
  }

  GroupedSheetLayout& layout_;
  const GroupedOutline& outline_;
  const SummaryFn& summary_fn_;
  std::vector<std::string> vcols_;
  std::vector<const Cells*> columns_;
};

// Writes the sheet's rows in order; every row is complete before the next one starts.
class GroupedRowWriter {
 public:
  // Holds pointers to the table's columns, so the table must outlive the writer.
  GroupedRowWriter(Sheet& sheet, const Table& df) : sheet_(sheet) {
    for (std::size_t c = kFirstValue; c < df.cols(); ++c) values_.push_back(&df.column(c));
  }

  void header(const Table& df) {
    std::uint16_t col = 0;
    for (std::size_t c : {kCustomerName, kContractName, kDetail})
      sheet_.write_text(0, col++, df.name(c));
    for (std::size_t c = kFirstValue; c < df.cols(); ++c) sheet_.write_text(0, col++, df.name(c));
  }

  // Bold on every cell, the empty ones included.
  void customer(const Value& name, const Value* summary) {
    sheet_.write(next_row_, 0, name, CellStyle::Bold);
    sheet_.write_blank(next_row_, 1, CellStyle::Bold);
    sheet_.write_blank(next_row_, 2, CellStyle::Bold);
    write_values(summary, CellStyle::Bold);
    ++next_row_;
  }

  // Outline level 1, beneath the customer; detail rows take level 2, beneath the contract.
  void contract(const Value& name, const Value* summary) {
    sheet_.hide_in_outline(next_row_, 1);
    sheet_.write(next_row_, 1, name);
    write_values(summary, CellStyle::Plain);
    ++next_row_;
  }

  // The rows of a sheet visit the table contract by contract in name order, and libxlsxwriter's
  // own work between two rows evicts the columns' cache lines: ask for the next row's early.
  void prefetch(std::size_t r) const {
    for (const Cells* column : values_) __builtin_prefetch(column->data() + r);
  }

  void detail(const Value& key, std::size_t r) {
    sheet_.hide_in_outline(next_row_, 2);
    sheet_.write(next_row_, 2, key);
    for (std::size_t v = 0; v < values_.size(); ++v) {
      sheet_.write(next_row_, static_cast<std::uint16_t>(kOutputKeys + v), (*values_[v])[r]);
    }
    ++next_row_;
  }

 private:
  void write_values(const Value* cells, CellStyle style) {
    for (std::size_t v = 0; v < values_.size(); ++v) {
      sheet_.write(next_row_, static_cast<std::uint16_t>(kOutputKeys + v), cells[v], style);
    }
  }

  Sheet& sheet_;
  std::vector<const Cells*> values_;
  std::uint32_t next_row_ = 1;
};

void write_grouped_rows(Sheet& sheet, const GroupedSheetLayout& layout) {
  const Table& df = layout.table;
  const GroupedOutline& outline = layout.outline;
  const std::size_t width = df.cols() - kFirstValue;
  const Cells& customer_names = df.column(kCustomerName);
  const Cells& contract_names = df.column(kContractName);
  const Cells& details = df.column(kDetail);
  // Called with a group's number before its row is written: the summaries from the failed group on
  // are not complete and must not reach the sheet.
  const auto stop_at = [&layout](std::size_t group) {
    if (layout.failure && group == layout.failed_summary) std::rethrow_exception(layout.failure);
  };

  GroupedRowWriter rows(sheet, df);
  rows.header(df);
  std::size_t group = 0;
  for (std::size_t c = 0; c < outline.customers(); ++c) {
    stop_at(group);
    // A full disk stops the writing here rather than after the rest of the sheet.
    sheet.check_rows_stored();
    // Any row of the group would do, as a customer's rows share one name.
    const std::size_t first_row = outline.detail_rows[outline.customer_span(c).begin];
    rows.customer(customer_names[first_row], layout.summaries.data() + group++ * width);
    for (std::size_t k = outline.customer_contracts[c]; k < outline.customer_contracts[c + 1];
         ++k) {
      stop_at(group);
      const GroupedOutline::Contract span = outline.contracts[k];
      rows.contract(contract_names[outline.detail_rows[span.begin]],
                    layout.summaries.data() + group++ * width);
      for (std::size_t i = span.begin; i < span.end; ++i) {
        const std::size_t r = outline.detail_rows[i];
        if (i + 1 < outline.detail_rows.size()) rows.prefetch(outline.detail_rows[i + 1]);
        rows.detail(details[r], r);
      }
    }
  }
}

}  // namespace

// Looks the columns up by name, whereas the layout sums by column position without calling this.
std::map<std::string, Value> _default_summary(const Table& group,
                                              const std::vector<std::string>& vcols) {
  std::vector<std::size_t> all_rows(group.rows());
  std::iota(all_rows.begin(), all_rows.end(), std::size_t{0});
  std::map<std::string, Value> out;
  for (const std::string& name : vcols)
    out[name] = column_total(group.column(name), all_rows, name);
  return out;
}

GroupedSheetLayout lay_out_grouped_sheet(const std::string& sheet_name, const TableRows* part,
                                         const SummaryFn& summary_fn) {
  GroupedSheetLayout layout;
  layout.sheet_name = sheet_name;
  if (part == nullptr) return layout;
  const Table& df = part->table;
  // Tested before the column minimum, so a three-column table without rows still gives a
  // header-only sheet.
  if (part->rows.empty() || df.cols() == 0) {
    layout.kind = GroupedSheetLayout::Kind::HeaderOnly;
    layout.table = df.without_rows();
    return layout;
  }
  if (df.cols() < kFirstValue) {
    throw ExportError("Sheet '" + sheet_name + "' cannot be grouped: its table has " +
                      std::to_string(df.cols()) + " columns where at least five are needed.");
  }
  layout.kind = GroupedSheetLayout::Kind::Grouped;
  layout.table = df;
  layout.outline = group_outline(df, part->rows);
  // Header, summary rows and detail rows: 2 customers, 3 contracts and 10 rows make 16. Checked
  // ahead of the summing, so an oversized sheet costs no summaries.
  const std::size_t sheet_rows =
      1 + layout.outline.customers() + layout.outline.contracts.size() + part->rows.size();
  check_sheet_size(sheet_name, sheet_rows, df.cols() - 2);
  Summaries(layout, summary_fn).make();
  return layout;
}

void write_grouped_sheet(Workbook& writer, const GroupedSheetLayout& layout) {
  switch (layout.kind) {
    case GroupedSheetLayout::Kind::Absent:
      (void)writer.add_sheet(layout.sheet_name);
      return;
    case GroupedSheetLayout::Kind::HeaderOnly:
      write_table_sheet(writer, layout.sheet_name, layout.table);
      return;
    case GroupedSheetLayout::Kind::Grouped: {
      Sheet sheet = writer.add_sheet(layout.sheet_name);
      // Each summary row stands before the rows it totals, and the outline has to be told so.
      sheet.set_summary_rows_above();
      write_grouped_rows(sheet, layout);
      return;
    }
  }
}

void write_grouped_sheet(Workbook& writer, const std::string& sheet_name, const Table* df,
                         const SummaryFn& summary_fn) {
  if (df == nullptr) {
    write_grouped_sheet(writer, lay_out_grouped_sheet(sheet_name, nullptr));
    return;
  }
  const TableRows whole(*df);
  write_grouped_sheet(writer, lay_out_grouped_sheet(sheet_name, &whole, summary_fn));
}

}  // namespace corvanta
