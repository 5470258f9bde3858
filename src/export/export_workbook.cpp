#include "export/export_workbook.h"

#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/task_pool.h"
#include "export/backlog_sheet.h"
#include "export/grouped_sheet.h"
#include "export/paths.h"
#include "export/summary_sheet.h"
#include "export/table_sheet.h"
#include "export/unfinished_file.h"
#include "export/workbook.h"

namespace corvanta {
namespace {

template <typename T>
const T* pointer_or_null(const std::optional<T>& value) {
  return value ? &*value : nullptr;
}

// A sheet made ready to write: what is left to do on the workbook's thread.
using WriteSheet = std::function<void(Workbook&)>;
using PrepareSheet = std::function<WriteSheet()>;

WriteSheet grouped(GroupedSheetLayout layout) {
  return
      [layout = std::move(layout)](Workbook& workbook) { write_grouped_sheet(workbook, layout); };
}

// Each sheet in order, its preparation a function: the layout and sums of a grouped sheet, the
// category totals of the summary. A failure of a preparation is the failure of its sheet.
std::vector<PrepareSheet> sheets_of(const ExportInputs& inputs) {
  std::vector<PrepareSheet> sheets;
  const std::pair<const char*, const std::optional<TableRows>*> pivots[] = {
      {"Contracts", &inputs.contracts},
      {"Ledger_Actuals", &inputs.ledger_actuals},
      {"Ledger_MoM_Changes", &inputs.ledger_mom_changes}};
  for (const auto& [name, part] : pivots) {
    sheets.emplace_back([name = name, part = part] {
      return grouped(lay_out_grouped_sheet(name, pointer_or_null(*part)));
    });
  }
  sheets.emplace_back([&inputs]() -> WriteSheet {
    if (inputs.p_l_diff == nullptr) {
      throw ExportError(
          "The ledger figures were never loaded, so the MRR summary cannot be "
          "computed; no workbook was saved.");
    }
    const CategoryMap no_categories;
    std::optional<Table> summary =
        mrr_summary_table(inputs.category_map != nullptr ? *inputs.category_map : no_categories,
                          *inputs.p_l_diff, inputs.visible_months);
    return [summary = std::move(summary)](Workbook& workbook) {
      if (summary) write_table_sheet(workbook, "MRR_Summary", *summary);
    };
  });
  const std::pair<const char*, const Table*> backlogs[] = {
      {"Backlog_General_PS", inputs.backlog_general},
      {"Backlog_Recurring_PS", inputs.backlog_recurring}};
  for (const auto& [name, backlog] : backlogs) {
    sheets.emplace_back([name = name, backlog = backlog]() -> WriteSheet {
      std::optional<GroupedSheetLayout> layout = lay_out_backlog_sheet(name, backlog);
      if (!layout) return [](Workbook&) {};
      return grouped(std::move(*layout));
    });
  }
  return sheets;
}

// While a sheet is written, the next two are made ready on the task pool; libxlsxwriter is only
// called from this thread, in sheet order, and this thread waits for the pool (so it must not be
// one of the pool's own). A failure made ahead is raised when the writing reaches its sheet, so
// the file and the failure are what writing the sheets one after the other would give.
void write_sheets(Workbook& workbook, const ExportInputs& inputs) {
  constexpr std::size_t kAhead = 2;
  const std::vector<PrepareSheet> sheets = sheets_of(inputs);
  std::deque<Pending<WriteSheet>> preparing;
  std::size_t started = 0;
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    for (; started < sheets.size() && started <= s + kAhead; ++started) {
      preparing.push_back(start_on_pool(sheets[started]));
    }
    const WriteSheet write = preparing.front().get();
    preparing.pop_front();
    write(workbook);
    workbook.check_rows_stored();
  }
}

// A failed export leaves no file that looks like an export, and says so with its reason.
void say_failed(const std::string& reason, std::optional<UnfinishedFile>& unfinished) {
  if (!unfinished) {
    print_export_failure(reason);
    return;
  }
  std::error_code ec;
  const std::filesystem::path part = unfinished->path();
  if (unfinished->remove(ec)) {
    print_export_failure(reason, "Removed the incomplete workbook " + part.string());
  } else {
    print_export_failure(reason, "The incomplete workbook " + part.string() +
                                     " could not be removed: " + ec.message());
  }
}

}  // namespace

void export_workbook(const ExportInputs& inputs, const std::filesystem::path& file) {
  std::optional<UnfinishedFile> unfinished;
  try {
    unfinished.emplace(file);
    {
      Workbook workbook(unfinished->path(), file);
      write_sheets(workbook, inputs);
      workbook.close();
    }
    unfinished->put_in_place();
  } catch (const std::exception& e) {
    say_failed(e.what(), unfinished);
    throw;
  } catch (...) {
    say_failed("an unknown failure", unfinished);
    throw;
  }
}

void print_export_failure(const std::string& reason, const std::string& then) {
  std::string line = "Export failed: " + reason;
  if (!then.empty()) {
    // The reason is a sentence of its own, mostly without a full stop.
    if (!line.ends_with('.')) line += '.';
    line += ' ' + then;
  }
  print_error(line);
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
