#pragma once
// The export as it was written before the sheets were laid out ahead on the task pool: every
// pivot copied to its rows, sorted and grouped on the copy, summed group by group and written
// sheet after sheet. Plain and slow, and the reference the faster export must equal byte for byte.

#include <filesystem>
#include <string>

#include "export/export_workbook.h"
#include "export/grouped_sheet.h"
#include "export/workbook.h"

namespace corvanta::testing {

void write_grouped_sheet_the_old_way(Workbook& writer, const std::string& sheet_name,
                                     const Table* df, const SummaryFn& summary_fn = {});

void export_workbook_the_old_way(const ExportInputs& inputs, const std::filesystem::path& file);

}  // namespace corvanta::testing
