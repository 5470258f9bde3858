#pragma once
// The export command without its window: the workbook of the visible figures, and its file name.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/category_map.h"
#include "core/types.h"
#include "export/export_error.h"
#include "export/table_rows.h"
#include "table/table.h"

namespace corvanta {

struct ExportInputs {
  std::vector<MonthLabel> visible_months;
  // The window-wide pivots cut to the visible months and their active rows (by row number, the
  // columns shared with the pivots); nullopt when the window never built the table, which gives
  // an empty sheet.
  std::optional<TableRows> contracts, ledger_actuals, ledger_mom_changes;
  // The unfiltered month-over-month changes, for the category totals (nullptr: never built).
  const Table* p_l_diff = nullptr;
  const CategoryMap* category_map = nullptr;  // nullptr counts as an empty map
  const Table* backlog_general = nullptr;     // nullptr: absent
  const Table* backlog_recurring = nullptr;
};

// Writes "Contracts", "Ledger_Actuals", "Ledger_MoM_Changes", "MRR_Summary" (when a category has
// an amount), "Backlog_General_PS" and "Backlog_Recurring_PS" (when their tables have rows), and
// saves the workbook as `file`, whole or not at all: it is written under a temporary name beside
// `file`, read back, and only then renamed. `file` must be free; nothing of that name is ever
// replaced. On a failure the unfinished file, if one was made, is removed; the failure's message,
// and the removal, are said on standard error in one line (print_export_failure); and the failure
// is passed on: an ExportError, or the std::exception of a table operation.
void export_workbook(const ExportInputs& inputs, const std::filesystem::path& file);

// "Export failed: <reason>" on standard error, then `then` (what became of the unfinished file)
// after it on the same line, when given.
void print_export_failure(const std::string& reason, const std::string& then = {});

// "MRR_Export_<YYYYmmdd_HHMMSS>.xlsx" in `folder`. When a file or folder of that name exists
// (a second export in the same second), "_2", "_3", ... goes before ".xlsx": the first free name.
[[nodiscard]] std::filesystem::path export_file_name(const std::filesystem::path& folder,
                                                     const std::tm& local_time);

}  // namespace corvanta
