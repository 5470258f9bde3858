#pragma once
// Independent steps of a computation run side by side.

#include <cstddef>
#include <functional>
#include <future>
#include <system_error>
#include <type_traits>
#include <vector>

namespace corvanta {

// Below this many rows, splitting a step of the table layer or the analytics over threads costs
// about what it saves.
inline constexpr std::size_t ROWS_WORTH_THREADS = 100'000;

// Runs every task, each on its own thread (the first on the calling one), and returns once all
// have finished. A task's failure does not stop the others; afterwards the failure of the first
// failed task in list order is thrown again, so what the caller sees does not depend on timing.
// Tasks must not touch widgets and must not write what another task reads.
void run_concurrently(const std::vector<std::function<void()>>& tasks);

// The same when `side_by_side`; else the tasks run in order on the calling thread, and the first
// failure stops the rest. For work that is worth threads only when it is large.
void run_concurrently_if(bool side_by_side, const std::vector<std::function<void()>>& tasks);

// Starts the task on a thread of its own; when no thread can be had, it runs when its result is
// asked for. The future waits for the task when it is destroyed, so the task may use what the
// caller keeps alive for as long as the future lives.
template <typename Task>
[[nodiscard]] std::future<std::invoke_result_t<Task&>> start_task(Task task) {
  try {
    return std::async(std::launch::async, task);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(task));
  }
}

}  // namespace corvanta
