#include "session/resident_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace corvanta::bench {

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The kernel updates its high-water mark lazily; it can trail what is resident right now.
  return std::max(usage.ru_maxrss, current_rss_kb());
}

long current_rss_kb() {
  // Sizes in pages: total program size, then resident.
  std::ifstream statm("/proc/self/statm");
  long size_pages = 0;
  long resident_pages = 0;
  if (!(statm >> size_pages >> resident_pages)) return -1;
  return resident_pages * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace corvanta::bench
