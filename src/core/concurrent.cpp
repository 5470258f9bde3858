/*
 * In a threaded run each task goes through a wrapper that stores its exception in a slot of its
 * own, so no two threads write the same slot and no exception escapes a thread, which would end
 * the program.
 */
#include "core/concurrent.h"

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace corvanta {
namespace {

void run_catching(const std::function<void()>& task, std::exception_ptr& failure) noexcept {
  try {
    task();
  } catch (...) {
    failure = std::current_exception();
  }
}

}  // namespace

void run_concurrently(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::exception_ptr> failures(tasks.size());
  std::vector<std::jthread> threads;
  threads.reserve(tasks.size());
  // While every thread starts this stays at the list size and the second loop does nothing. With 5
  // tasks and a failed start at i = 3, tasks 3 and 4 run here after task 0.
  std::size_t inline_from = tasks.size();
  for (std::size_t i = 1; i < tasks.size(); ++i) {
    try {
      threads.emplace_back(run_catching, std::cref(tasks[i]), std::ref(failures[i]));
    } catch (const std::system_error&) {
      // No thread to be had: the rest runs here, in order.
      inline_from = i;
      break;
    }
  }
  if (!tasks.empty()) run_catching(tasks[0], failures[0]);
  for (std::size_t i = inline_from; i < tasks.size(); ++i) run_catching(tasks[i], failures[i]);
  threads.clear();  // joins
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void run_concurrently_if(bool side_by_side, const std::vector<std::function<void()>>& tasks) {
  if (side_by_side) {
    run_concurrently(tasks);
    return;
  }
  for (const std::function<void()>& task : tasks) task();
}

}  // namespace corvanta
