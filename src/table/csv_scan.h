#pragma once
// One cheap pass over CSV text before it is read: where it breaks UTF-8, and at which line starts
// it can be cut so that each stretch can be read on a thread of its own. Internal to the CSV
// reader.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace corvanta::csv {

// A line start of the text and the line number it has (the first line is 1).
struct LineStart {
  std::size_t offset = 0;
  std::size_t line = 1;
};

struct TextScan {
  // The first byte that breaks UTF-8 and its line, if any.
  std::optional<LineStart> invalid_utf8;
  // Line starts, ascending, at which no quoted field is open: each quote before them is paired.
  // Always holds the start of the text first.
  std::vector<LineStart> cuts;
  // Line breaks in the whole text.
  std::size_t newlines = 0;
};

// Scans `text` in up to `stretches` pieces, side by side where they are large enough to be worth
// it. More stretches offer more places to cut.
[[nodiscard]] TextScan scan_text(std::string_view text, std::size_t stretches);

}  // namespace corvanta::csv
