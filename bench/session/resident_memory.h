#pragma once
// Resident memory of this process, in kilobytes.

namespace corvanta::bench {

// The most the process has held at once so far (getrusage).
[[nodiscard]] long peak_rss_kb();

// What it holds now (/proc/self/statm); -1 when that cannot be read.
[[nodiscard]] long current_rss_kb();

}  // namespace corvanta::bench
