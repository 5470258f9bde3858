/*
 * Takes the local time from the system clock unless a function-local static holds a fixed value.
 * Overrides set that value and put the previous one back, so nested overrides must end in reverse
 * order.
 */
#include "ui/local_time.h"

namespace corvanta {
namespace {

std::optional<std::tm>& fixed_now() {
  static std::optional<std::tm> fixed;
  return fixed;
}

}  // namespace

std::tm local_now() {
  if (fixed_now()) return *fixed_now();
  // localtime_r fills a caller-owned tm, so no result is shared between threads here; the fixed
  // value itself has no lock.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

LocalTimeOverride::LocalTimeOverride(const std::tm& fixed) : previous_(fixed_now()) {
  fixed_now() = fixed;
}

LocalTimeOverride::~LocalTimeOverride() { fixed_now() = previous_; }

}  // namespace corvanta
