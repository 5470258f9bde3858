#pragma once
// The saved workbook read back. libxlsxwriter writes every part of a workbook to temporary files
// before it zips them, and a write that fails there (a full or size-limited temporary folder) is
// not reported: the part is zipped cut short. Reading the archive back finds such a part.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

// What was written to one sheet, in sheet order: its rows (those with a cell or row settings)
// and cells.
struct SheetTally {
  std::uint64_t rows = 0;
  std::uint64_t cells = 0;
};

// Reads every entry of the archive at `file` through (its checksum included) and parses every
// XML part; each sheet's part must hold exactly its tally's rows and cells. Returns what is wrong,
// naming the part ("xl/worksheets/sheet2.xml holds 10 of the 12 rows written"), or nullopt when
// the workbook is whole. The parts are checked side by side on the task pool, so the calling
// thread must not be one of the pool's own.
[[nodiscard]] std::optional<std::string> find_damage(const std::filesystem::path& file,
                                                     const std::vector<SheetTally>& sheets);

}  // namespace corvanta
