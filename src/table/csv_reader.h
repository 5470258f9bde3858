#pragma once
// Reads a comma-separated file whole into a table.
//
// UTF-8, a header row, double-quoted fields, blank lines skipped. Every column gets one type
// inferred from all its cells: integer, real, truth value or text. Only the empty cell is null;
// a number written with leading zeros ("007") keeps its column as text.

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "core/traced_error.h"
#include "table/table.h"

namespace corvanta {

// A file that cannot be read as CSV; the message names the file and, where it applies, the line.
class CsvError : public TracedError {
 public:
  using TracedError::TracedError;
};

// Reads only a regular file (or a link to one): a folder, pipe, socket or device fails at once.
[[nodiscard]] Table read_csv(const std::filesystem::path& path);
// The same from text already in memory; `source` names it in error messages.
[[nodiscard]] Table parse_csv(std::string_view text, std::string_view source);

}  // namespace corvanta
