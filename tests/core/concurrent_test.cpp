/*
 * Checks that run_concurrently finishes all its tasks before it returns or throws, and which of
 * several failures it passes on. The tasks hold references to locals of the tests, which relies on
 * that wait.
 */
#include "core/concurrent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvanta {
namespace {

TEST(RunConcurrently, RunsEveryTaskAndReportsTheFirstFailureInListOrder) {
  std::atomic<int> ran{0};
  const auto fails_late = [&ran] {
    // The sleep makes the third task fail earlier in time, so a runner that kept the first failure
    // to arrive would throw logic_error, which the handler below does not catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++ran;
    throw std::runtime_error("second task");
  };
  const auto fails_early = [&ran] {
    ++ran;
    throw std::logic_error("third task");
  };
  try {
    run_concurrently({[&ran] { ++ran; }, fails_late, fails_early, [&ran] { ++ran; }});
    FAIL() << "no failure passed on";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "second task");
  }
  EXPECT_EQ(ran.load(), 4);
}

TEST(RunConcurrently, WritesOfTasksAreSeenAfterwards) {
  std::vector<int> results(16, 0);
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < results.size(); ++i) {
    tasks.emplace_back([&results, i] { results[i] = static_cast<int>(i * i); });
  }
  run_concurrently(tasks);
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], static_cast<int>(i * i));
  run_concurrently({});
}

}  // namespace
}  // namespace corvanta
