/*
 * Checks the helpers that spread work over a shared pool: task lists, row ranges, sorting and
 * single results fetched later. Row counts and list sizes lie on both sides of ROWS_WORTH_THREADS,
 * and the answer must not depend on the side. Tasks capture locals of the tests by reference, so
 * each helper has to wait for its work before those locals go.
 */
#include "core/task_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvanta {
namespace {

TEST(RunSideBySide, RunsEveryTaskAndReportsTheFirstFailureInListOrder) {
  std::atomic<int> ran{0};
  const auto fails_late = [&ran] {
    // Delays this failure past that of the third task, so that list order and time order disagree
    // and the test can tell which one decides.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++ran;
    throw std::runtime_error("second task");
  };
  const auto fails_early = [&ran] {
    ++ran;
    throw std::logic_error("third task");
  };
  try {
    run_side_by_side({[&ran] { ++ran; }, fails_late, fails_early, [&ran] { ++ran; }});
    FAIL() << "no failure passed on";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "second task");
  }
  EXPECT_EQ(ran.load(), 4);
}

TEST(RunSideBySide, WritesOfTasksAreSeenAfterwardsAndNestedWorkShareThePool) {
  // Every task starts more parallel work of its own, as a refresh does inside the pipeline.
  std::vector<long> sums(16, 0);
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    tasks.emplace_back([&sums, i] {
      std::vector<long> parts(ROWS_WORTH_THREADS * 2, static_cast<long>(i));
      std::atomic<long> total{0};
      for_each_part(parts.size(), [&](std::size_t from, std::size_t to) {
        // Parts may add at the same moment, hence the atomic total. Every element holds i, so task
        // 3 must reach 3 * 2 * ROWS_WORTH_THREADS.
        total += std::accumulate(parts.begin() + static_cast<long>(from),
                                 parts.begin() + static_cast<long>(to), 0L);
      });
      sums[i] = total;
    });
  }
  run_side_by_side(tasks);
  for (std::size_t i = 0; i < sums.size(); ++i) {
    EXPECT_EQ(sums[i], static_cast<long>(i * ROWS_WORTH_THREADS * 2));
  }
  run_side_by_side(std::span<const Task>());
}

TEST(RunSideBySide, KeepsToTheCpusTheProcessMayUseAndWarnsOfNothing) {
  // oneTBB gives the process no more workers than the CPUs it may run on, and says so on
  // standard error when a pool asks for more. Meaningful in a process of its own, before the pool
  // exists, as CTest runs every test.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // With only two CPUs allowed, the narrowed set would equal the full one and the test would prove
  // nothing.
  if (CPU_COUNT(&allowed) < 3) GTEST_SKIP() << "needs three CPUs to leave one out";
  cpu_set_t two;
  CPU_ZERO(&two);
  // Takes the first two CPUs of the allowed set, which need not start at 0: from 4, 5 and 6 it
  // picks 4 and 5.
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two);
  }
  // Must come before the first use of the pool: the call applies to this thread, and threads
  // started from it later inherit its CPU set.
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  std::atomic<int> ran{0};
  testing::internal::CaptureStderr();
  run_side_by_side({[&ran] { ++ran; }, [&ran] { ++ran; }});
  const std::string warnings = testing::internal::GetCapturedStderr();
  // Put back before the checks, so that later tests in the same process have all their CPUs again.
  sched_setaffinity(0, sizeof allowed, &allowed);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(ran.load(), 2);
}

// The plain vector has no lock, which fits only because a size of 10 keeps the tasks one after
// another. The third never runs, so 3 is missing from the order.
TEST(RunSideBySideIfLarge, SmallWorkRunsInOrderAndStopsAtItsFirstFailure) {
  std::vector<int> order;
  const std::vector<Task> tasks{[&order] { order.push_back(1); },
                                [] { throw std::runtime_error("stop"); },
                                [&order] { order.push_back(3); }};
  EXPECT_THROW(run_side_by_side_if_large(10, tasks), std::runtime_error);
  EXPECT_EQ(order, std::vector<int>{1});
}

TEST(ForEachPart, CoversEveryRowOnceForSmallAndLargeCounts) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{7}, ROWS_WORTH_THREADS + 13}) {
    // One counter per row shows a gap as 0 and an overlap as 2. They are atomic so that even
    // overlapping parts would be counted correctly.
    std::vector<std::atomic<int>> seen(count);
    for_each_part(count, [&](std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) ++seen[r];
    });
    for (std::size_t r = 0; r < count; ++r) ASSERT_EQ(seen[r].load(), 1) << count << " " << r;
  }
}

TEST(StartOnPool, GivesTheResultOrThrowsTheFailure) {
  Pending<std::string> text = start_on_pool([] { return std::string("made on the pool"); });
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void. The failure is held until get() is called.
  Pending<int> failing = start_on_pool([]() -> int { throw std::invalid_argument("no result"); });
  EXPECT_EQ(text.get(), "made on the pool");
  EXPECT_THROW((void)failing.get(), std::invalid_argument);
  // A result nobody asks for is waited for when it goes.
  std::atomic<bool> done{false};
  {
    Pending<int> unused = start_on_pool([&done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
      return 1;
    });
  }
  // Without the wait at the end of the block, the 20 ms sleep would leave done false here.
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace corvanta

namespace corvanta {
namespace {

TEST(SortSideBySide, SortsSmallAndLargeListsAsOneSortDoes) {
  // The fixed seed gives the same lists on each run, and the remainder of 1000 gives large lists
  // many equal items.
  std::mt19937 random(3);
  for (const std::size_t size : {std::size_t{0}, std::size_t{9}, ROWS_WORTH_THREADS * 3 + 7}) {
    std::vector<int> items(size);
    for (int& item : items) item = static_cast<int>(random() % 1000);
    std::vector<int> expected = items;
    std::sort(expected.begin(), expected.end());
    sort_side_by_side(items, std::less<>());
    EXPECT_EQ(items, expected) << size;
  }
}

}  // namespace
}  // namespace corvanta
