#include "table/csv_scan.h"

#include <algorithm>
#include <functional>

#include "core/task_pool.h"
#include "core/utf8.h"

namespace corvanta::csv {
namespace {

// Scanning is a few passes over memory: a stretch of less than this is not worth a thread.
struct StretchScan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t quotes = 0;
  std::size_t newlines = 0;
  std::size_t invalid = std::string_view::npos;  // offset in the text
};

// Starts of `count` stretches of about equal size, each on a line start; the first is 0.
std::vector<std::size_t> stretch_starts(std::string_view text, std::size_t count) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t target = text.size() * i / count;
    if (target <= starts.back()) continue;
    const std::size_t newline = text.find('\n', target);
    if (newline == std::string_view::npos || newline + 1 >= text.size()) break;
    if (newline + 1 > starts.back()) starts.push_back(newline + 1);
  }
  return starts;
}

void scan_stretch(std::string_view text, StretchScan& scan) {
  const std::string_view stretch = text.substr(scan.begin, scan.end - scan.begin);
  scan.quotes = static_cast<std::size_t>(std::count(stretch.begin(), stretch.end(), '"'));
  scan.newlines = static_cast<std::size_t>(std::count(stretch.begin(), stretch.end(), '\n'));
  // A stretch starts on a line start and a line break is never part of a longer UTF-8 sequence,
  // so each stretch's first bad byte is the one a scan of the whole text would find there.
  const std::size_t bad = invalid_utf8_offset(stretch);
  if (bad != std::string_view::npos) scan.invalid = scan.begin + bad;
}

}  // namespace

TextScan scan_text(std::string_view text, std::size_t stretches) {
  const std::vector<std::size_t> starts = stretch_starts(text, std::max<std::size_t>(stretches, 1));
  std::vector<StretchScan> scans(starts.size());
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    scans[i].begin = starts[i];
    scans[i].end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    tasks.emplace_back([&text, &scan = scans[i]] { scan_stretch(text, scan); });
  }
  run_side_by_side(tasks);

  TextScan result;
  std::size_t quotes = 0;
  std::size_t line = 1;
  for (const StretchScan& scan : scans) {
    if (quotes % 2 == 0) result.cuts.push_back({scan.begin, line});
    if (scan.invalid != std::string_view::npos && !result.invalid_utf8) {
      const auto before = text.begin() + static_cast<std::ptrdiff_t>(scan.begin);
      const auto at = text.begin() + static_cast<std::ptrdiff_t>(scan.invalid);
      result.invalid_utf8 =
          LineStart{scan.invalid, line + static_cast<std::size_t>(std::count(before, at, '\n'))};
    }
    quotes += scan.quotes;
    line += scan.newlines;
  }
  result.newlines = line - 1;
  return result;
}

}  // namespace corvanta::csv
