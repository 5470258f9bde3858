#pragma once
// A table as a plain sheet: a header row of the column names, then one row per table row.

#include <string>

#include "export/workbook.h"
#include "table/table.h"

namespace corvanta {

void write_table_sheet(Workbook& workbook, const std::string& sheet_name, const Table& table);

}  // namespace corvanta
