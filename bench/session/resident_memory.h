#pragma once
// Resident memory of this process, in kilobytes.

namespace corvanta::bench {

// The most the process has held at once so far (getrusage), high-water marks restarted by
// restart_peak_rss included.
[[nodiscard]] long peak_rss_kb();

// What it holds now (/proc/self/statm); -1 when that cannot be read.
[[nodiscard]] long current_rss_kb();

// Starts the kernel's high-water mark afresh from what is resident now (/proc/self/clear_refs),
// having noted the old one for peak_rss_kb; false when the kernel does not allow it.
[[nodiscard]] bool restart_peak_rss();

// The most the process has held since the last restart_peak_rss.
[[nodiscard]] long peak_rss_since_restart_kb();

}  // namespace corvanta::bench
