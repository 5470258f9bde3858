#pragma once
// Reads a comma-separated file whole into a table.
//
// UTF-8, a header row, double-quoted fields, blank lines skipped. Every column gets one type
// inferred from all its cells: integer, real, truth value or text. Only the empty cell is null;
// a number written with leading zeros ("007") keeps its column as text.

#include <cstddef>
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
// The same from text already in memory; `source` names it in error messages. A large text is
// cut at line starts outside quoted fields and its pieces are read side by side.
[[nodiscard]] Table parse_csv(std::string_view text, std::string_view source);
// The same in at most `pieces` pieces (0: as many as the text is worth). Every count gives the
// same table, or the same failure with the same message and line.
[[nodiscard]] Table parse_csv(std::string_view text, std::string_view source, std::size_t pieces);

}  // namespace corvanta
