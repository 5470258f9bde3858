#pragma once
// One table as a sheet with collapsible row groups: a bold customer row, under it a row per
// contract, under each contract its own rows (the detail rows). The sheet opens collapsed, with
// only the customer rows showing; customer and contract rows carry a summary of the rows below.
//
// The columns are read by position: 0 customer id, 1 customer name, 2 contract id, 3 contract
// name, 4 the detail key, 5 onward the value columns. The ids group the rows and are not written.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "export/workbook.h"
#include "table/table.h"

namespace corvanta {

// The value columns' summary of one group (all of the group's rows, every input column); keys
// that are not value columns are ignored, a value column it leaves out stays empty.
using SummaryFn = std::function<std::map<std::string, Value>(
    const Table& group, const std::vector<std::string>& vcols)>;

// Every value column summed over the group (see column_total).
[[nodiscard]] std::map<std::string, Value> _default_summary(const Table& group,
                                                            const std::vector<std::string>& vcols);

// `df` null gives an empty sheet; a table without rows is written as it is, header only. Rows
// sort by customer name, then contract name (by character code, stable). Without a summary_fn
// the summary is _default_summary.
void write_grouped_sheet(Workbook& writer, const std::string& sheet_name, const Table* df,
                         const SummaryFn& summary_fn = {});

}  // namespace corvanta
