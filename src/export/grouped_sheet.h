#pragma once
// One table as a sheet with collapsible row groups: a bold customer row, under it a row per
// contract, under each contract its own rows (the detail rows). The sheet opens collapsed, with
// only the customer rows showing; customer and contract rows carry a summary of the rows below.
//
// The columns are read by position: 0 customer id, 1 customer name, 2 contract id, 3 contract
// name, 4 the detail key, 5 onward the value columns. The ids group the rows and are not written.
// Rows sort by customer name, then contract name (by character code, stable); see
// grouped_outline.h for the groups.

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "export/grouped_outline.h"
#include "export/table_rows.h"
#include "export/workbook.h"
#include "table/table.h"

namespace corvanta {

// The value columns' summary of one group (all of the group's rows, every input column); keys
// that are not value columns are ignored, a value column it leaves out stays empty.
using SummaryFn = std::function<std::map<std::string, Value>(
    const Table& group, const std::vector<std::string>& vcols)>;

// Every value column summed over the group (see ColumnTotal).
[[nodiscard]] std::map<std::string, Value> _default_summary(const Table& group,
                                                            const std::vector<std::string>& vcols);

// A grouped sheet made ready before it is written: its groups and every summary. Laying it out
// only reads the table, so it can be done on any thread; writing it takes the workbook's.
struct GroupedSheetLayout {
  enum class Kind { Absent, HeaderOnly, Grouped };
  Kind kind = Kind::Absent;
  std::string sheet_name;
  Table table;  // HeaderOnly: the columns to list; Grouped: the rows' table
  GroupedOutline outline;
  // Summary cells, a row of one per value column for every customer and contract in sheet order
  // (a customer, then its contracts); null where the summary has none.
  std::vector<Value> summaries;
  // A summary that failed: the writing stops before that customer or contract row (counted like
  // the summary rows) with this failure, as it would have stopped making the summary there.
  std::size_t failed_summary = 0;
  std::exception_ptr failure;
};

// `part` null gives an empty sheet; no rows (or a table without columns) a header-only sheet of
// every column of the table. Without a summary_fn the summary is _default_summary's, summed straight
// from the columns. Throws an ExportError, as writing it would before anything of the sheet is
// written, when the table has rows but fewer than five columns or the sheet would not fit.
[[nodiscard]] GroupedSheetLayout lay_out_grouped_sheet(const std::string& sheet_name,
                                                       const TableRows* part,
                                                       const SummaryFn& summary_fn = {});

// Writes the laid-out sheet after the existing ones; a failure of a cell names it.
void write_grouped_sheet(Workbook& writer, const GroupedSheetLayout& layout);

// Lays out and writes in one go; `df` null gives an empty sheet, a table without rows is written as
// it is, header only.
void write_grouped_sheet(Workbook& writer, const std::string& sheet_name, const Table* df,
                         const SummaryFn& summary_fn = {});

}  // namespace corvanta
