#include "session/resident_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace corvanta::bench {
namespace {

// The highest mark before the latest restart.
long earlier_peak_kb = 0;

long kernel_peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

long peak_rss_kb() { return std::max(earlier_peak_kb, peak_rss_since_restart_kb()); }

long peak_rss_since_restart_kb() {
  // The kernel updates its high-water mark lazily; it can trail what is resident right now.
  return std::max(kernel_peak_kb(), current_rss_kb());
}

long current_rss_kb() {
  // Sizes in pages: total program size, then resident.
  std::ifstream statm("/proc/self/statm");
  long size_pages = 0;
  long resident_pages = 0;
  if (!(statm >> size_pages >> resident_pages)) return -1;
  return resident_pages * (sysconf(_SC_PAGESIZE) / 1024);
}

bool restart_peak_rss() {
  const long peak = peak_rss_kb();
  std::ofstream clear_refs("/proc/self/clear_refs");
  // "5" resets the peak resident size to the current one.
  if (!(clear_refs << "5" << std::flush)) return false;
  earlier_peak_kb = peak;
  return true;
}

}  // namespace corvanta::bench
