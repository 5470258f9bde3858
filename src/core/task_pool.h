#pragma once
// The one bounded pool for all parallel work: oneTBB's workers in a single arena, at most one per
// core. Work started from inside other pool work (a pivot's columns inside a sub-tab's refresh
// inside the pipeline) runs on the same workers, so threads never multiply.
//
// Tasks must not touch widgets. What a task reads it should receive as a value (tables and maps
// share their storage, so copies are cheap), and what it makes it should return; the caller puts
// the results in place once everything has succeeded.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvanta {

// Below this many rows, splitting a step of the table layer or the analytics costs about what it
// saves; the one threshold of the program.
inline constexpr std::size_t ROWS_WORTH_THREADS = 100'000;

using Task = std::function<void()>;

// How many threads the pool runs work on, the calling one included.
[[nodiscard]] std::size_t pool_threads();

// Runs every task side by side and returns once all have finished. A task's failure does not stop
// the others; afterwards the failure of the first failed task in list order is thrown again, so
// what the caller sees does not depend on timing.
void run_side_by_side(std::span<const Task> tasks);
inline void run_side_by_side(std::initializer_list<Task> tasks) {
  run_side_by_side(std::span<const Task>(tasks.begin(), tasks.size()));
}

// The same when the work covers at least ROWS_WORTH_THREADS rows; smaller work runs in list order
// on the calling thread, and its first failure stops the rest.
void run_side_by_side_if_large(std::size_t rows, std::span<const Task> tasks);

// Calls `body(from, to)` on consecutive parts of [0, count) that together cover it once: side by
// side in parts of at least `grain` rows when `count` reaches ROWS_WORTH_THREADS, else once with
// the whole range on the calling thread. `body` must not write what another part reads.
void for_each_part(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body,
                   std::size_t grain = ROWS_WORTH_THREADS / 4);

// Sorts `items` by `less` (not stably): a large list in parts side by side, merged pairwise.
template <typename T, typename Less>
void sort_side_by_side(std::vector<T>& items, Less less) {
  constexpr std::size_t kParts = 8;
  if (items.size() < ROWS_WORTH_THREADS) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<std::size_t> bounds(kParts + 1);
  for (std::size_t p = 0; p <= kParts; ++p) bounds[p] = items.size() * p / kParts;
  const auto at = [&items](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  std::vector<Task> tasks;
  for (std::size_t p = 0; p < kParts; ++p) {
    tasks.emplace_back([&, p] { std::sort(at(bounds[p]), at(bounds[p + 1]), less); });
  }
  run_side_by_side(tasks);
  for (std::size_t width = 1; width < kParts; width *= 2) {
    tasks.clear();
    for (std::size_t p = 0; p + width < kParts; p += 2 * width) {
      const std::size_t last = std::min(p + 2 * width, kParts);
      tasks.emplace_back([&, p, width, last] {
        std::inplace_merge(at(bounds[p]), at(bounds[p + width]), at(bounds[last]), less);
      });
    }
    run_side_by_side(tasks);
  }
}

namespace detail {

// One task started on the pool and not yet waited for.
class Started {
 public:
  explicit Started(Task task);
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  // Waits for the task when nobody did.
  ~Started();
  // Waits for the task and throws its failure. Call once, from outside the pool's own tasks (a
  // task waiting on another could hold up the worker it needs).
  void wait();

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the task, which may finish after the wait
};

}  // namespace detail

// A result being made on the pool.
template <typename T>
class Pending {
 public:
  template <typename Make>
  explicit Pending(Make make)
      : result_(std::make_unique<std::optional<T>>()),
        started_(std::make_unique<detail::Started>(
            [make = std::move(make), out = result_.get()]() mutable { out->emplace(make()); })) {}

  // The result; waits for it and throws the failure that stopped it. Call once, from outside the
  // pool's own tasks.
  [[nodiscard]] T get() {
    started_->wait();
    return std::move(**result_);
  }

 private:
  std::unique_ptr<std::optional<T>> result_;
  std::unique_ptr<detail::Started> started_;  // declared last: waited for before result_ goes
};

// Starts `make` on the pool; its result is taken with get().
template <typename Make>
[[nodiscard]] auto start_on_pool(Make make) -> Pending<std::invoke_result_t<Make&>> {
  return Pending<std::invoke_result_t<Make&>>(std::move(make));
}

// Hands a large structure that nobody uses any more to the pool to be destroyed there, so the
// caller does not wait for it to be freed. Whatever is still being destroyed when the program
// ends is waited for.
void release_on_pool(std::shared_ptr<const void> garbage);

// Has the pool give the memory that work freed back to the system, in the background, when the
// process holds more than a large book's working set. The allocator keeps freed blocks for reuse
// in the heap they came from, so after a large piece of work much of what it freed stays
// resident; calls made before it runs are one.
void return_free_memory_soon();

}  // namespace corvanta
