#pragma once
// The `updated_at` stamp of a stored decision: local date and time with microseconds.

#include <chrono>
#include <string>

namespace corvanta::detail {

using SystemTime = std::chrono::system_clock::time_point;
using NowFunction = SystemTime (*)();

// "YYYY-MM-DD HH:MM:SS.ffffff" in local time; the point and fraction are left out when the
// microseconds are 0.
[[nodiscard]] std::string format_updated_at(SystemTime when);

// The stamp of this moment, from the current clock.
[[nodiscard]] std::string updated_at_now();

// Replaces the clock behind updated_at_now (nullptr restores the system clock) and returns the
// one it replaced. For tests.
NowFunction set_now_function(NowFunction now);

}  // namespace corvanta::detail
