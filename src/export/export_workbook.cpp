#include "export/export_workbook.h"

#include <array>
#include <string>
#include <system_error>

#include "core/console.h"
#include "core/task_pool.h"
#include "export/backlog_sheet.h"
#include "export/grouped_sheet.h"
#include "export/summary_sheet.h"
#include "export/table_sheet.h"
#include "export/workbook.h"

namespace corvanta {
namespace {

template <typename T>
const T* pointer_or_null(const std::optional<T>& value) {
  return value ? &*value : nullptr;
}

// Every sheet is laid out on the task pool as soon as the writing starts, each ready long before
// its turn; libxlsxwriter is only called from this thread, in sheet order, and this thread waits
// for the pool (so it must not be one of the pool's own). A failure made ahead is raised when the
// writing reaches it, so the file and the failure are what writing the sheets one after the other
// would give.
void write_sheets(Workbook& workbook, const ExportInputs& inputs) {
  const auto lay_out = [](const char* name, const std::optional<TableRows>& part) {
    return start_on_pool(
        [name, &part] { return lay_out_grouped_sheet(name, pointer_or_null(part)); });
  };
  auto contracts = lay_out("Contracts", inputs.contracts);
  auto ledger_actuals = lay_out("Ledger_Actuals", inputs.ledger_actuals);
  auto ledger_mom_changes = lay_out("Ledger_MoM_Changes", inputs.ledger_mom_changes);
  const CategoryMap no_categories;
  const CategoryMap& category_map =
      inputs.category_map != nullptr ? *inputs.category_map : no_categories;
  std::optional<Pending<std::optional<Table>>> summary;
  if (inputs.p_l_diff != nullptr) {
    summary.emplace(start_on_pool([&inputs, &category_map] {
      return mrr_summary_table(category_map, *inputs.p_l_diff, inputs.visible_months);
    }));
  }
  const auto lay_out_backlog = [](const char* name, const Table* backlog) {
    return start_on_pool([name, backlog] { return lay_out_backlog_sheet(name, backlog); });
  };
  auto backlog_general = lay_out_backlog("Backlog_General_PS", inputs.backlog_general);
  auto backlog_recurring = lay_out_backlog("Backlog_Recurring_PS", inputs.backlog_recurring);

  write_grouped_sheet(workbook, contracts.get());
  write_grouped_sheet(workbook, ledger_actuals.get());
  write_grouped_sheet(workbook, ledger_mom_changes.get());
  if (!summary) {
    throw ExportError(
        "The ledger figures were never loaded, so the MRR summary cannot be "
        "computed; only the sheets before it were written.");
  }
  if (const std::optional<Table> table = summary->get()) {
    write_table_sheet(workbook, "MRR_Summary", *table);
  }
  for (auto* backlog : {&backlog_general, &backlog_recurring}) {
    if (const std::optional<GroupedSheetLayout> layout = backlog->get()) {
      write_grouped_sheet(workbook, *layout);
    }
  }
}

bool name_taken(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status: a dangling link still holds the name.
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

// Writes the whole workbook; on a failure whatever the writer got to the file stays there.
void write_workbook(const ExportInputs& inputs, const std::filesystem::path& file) {
  Workbook workbook(file);
  try {
    write_sheets(workbook, inputs);
  } catch (const std::exception& error) {
    // Release the writer; the failure that stopped the writing is the one to report.
    const std::string close_error = workbook.close_after_failure();
    if (close_error.empty()) throw;
    throw ExportError(std::string(error.what()) +
                      "\nThe workbook could not be saved either: " + close_error);
  }
  workbook.close();
}

// A failed export leaves no file that looks like an export: the one it created goes.
void remove_created_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return;
  if (std::filesystem::remove(file, ec)) {
    print_error("Export failed: removed the incomplete workbook " + file.string());
  } else if (ec) {
    print_error("Export failed: the incomplete workbook " + file.string() +
                " could not be removed: " + ec.message());
  }
}

}  // namespace

void export_workbook(const ExportInputs& inputs, const std::filesystem::path& file) {
  // Only a name that was free is this export's to remove again.
  const bool name_was_free = !name_taken(file);
  try {
    write_workbook(inputs, file);
  } catch (...) {
    if (name_was_free) remove_created_file(file);
    throw;
  }
}

std::filesystem::path export_file_name(const std::filesystem::path& folder,
                                       const std::tm& local_time) {
  std::array<char, 64> stamp{};
  const std::size_t length =
      std::strftime(stamp.data(), stamp.size(), "MRR_Export_%Y%m%d_%H%M%S", &local_time);
  const std::string stem(stamp.data(), length);
  std::filesystem::path file = folder / (stem + ".xlsx");
  for (int suffix = 2; name_taken(file); ++suffix) {
    file = folder / (stem + "_" + std::to_string(suffix) + ".xlsx");
  }
  return file;
}

}  // namespace corvanta
