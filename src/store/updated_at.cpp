/*
 * Formats a clock reading as local time and keeps the replaceable clock that supplies it.
 * updated_at_now calls whichever function now_function holds at that moment, so a clock set
 * through set_now_function takes effect from the next stamp on.
 */
#include "store/updated_at.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace corvanta::detail {
namespace {

SystemTime system_now() { return std::chrono::system_clock::now(); }

NowFunction& now_function() {
  static NowFunction now = system_now;
  return now;
}

}  // namespace

std::string format_updated_at(SystemTime when) {
  using namespace std::chrono;
  // Rounding down rather than toward zero keeps the fraction from 0 to 999999 even before 1970:
  // -0.25 s becomes second -1 with fraction 750000.
  const auto micros = floor<microseconds>(when);
  const auto whole_seconds = floor<seconds>(micros);
  const auto fraction = (micros - whole_seconds).count();
  const std::time_t t = system_clock::to_time_t(whole_seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) throw std::runtime_error("local time unavailable");
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  if (fraction != 0 && n > 0) {
    // Padding to six digits keeps the place value: 1500 microseconds print as ".001500".
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%06lld",
                       static_cast<long long>(fraction));
  }
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) {
    throw std::runtime_error("local time out of range");
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string updated_at_now() { return format_updated_at(now_function()()); }

NowFunction set_now_function(NowFunction now) {
  // The previous clock is read before it is overwritten; passing the returned pointer back in
  // restores it.
  const NowFunction previous = now_function();
  now_function() = now != nullptr ? now : system_now;
  return previous;
}

}  // namespace corvanta::detail
