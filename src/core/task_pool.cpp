#include "core/task_pool.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvanta {
namespace {

tbb::task_arena& arena() {
  // As many threads as the CPUs the process may run on, which oneTBB caps its workers at (asked
  // for more, it warns on standard error); at least one worker besides the calling thread, even
  // on a single core, so that work started from the GUI thread always progresses.
  static tbb::task_arena pool(std::max(2, tbb::info::default_concurrency()), 1);
  return pool;
}

// Destructions handed to the pool and not yet done; whatever is left when the program ends is
// waited for.
class Background {
 public:
  void add(Task job) {
    {
      const std::lock_guard lock(mutex_);
      ++pending_;
    }
    arena().enqueue([this, job = std::move(job)] {
      job();
      const std::lock_guard lock(mutex_);
      if (--pending_ == 0) done_.notify_all();
    });
  }
  ~Background() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t pending_ = 0;
};

Background& background() {
  (void)arena();  // made first, so it is still there while the last jobs are waited for
  static Background jobs;
  return jobs;
}

}  // namespace

namespace {

// Below this much resident memory what the allocator keeps is left to it: giving it back costs
// the next gesture the time of taking it again.
constexpr std::size_t RESIDENT_WORTH_RETURNING = std::size_t{1000} << 20;

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

void return_free_memory_soon() {
#ifdef __GLIBC__
  static std::atomic<bool> asked{false};
  if (resident_bytes() < RESIDENT_WORTH_RETURNING || asked.exchange(true)) return;
  background().add([] {
    asked = false;
    (void)malloc_trim(0);
  });
#endif
}

void release_on_pool(std::shared_ptr<const void> garbage) {
  if (garbage == nullptr) return;
  // The pool calls its tasks as constant functions; the box lets this one let go.
  auto box = std::make_shared<std::shared_ptr<const void>>(std::move(garbage));
  background().add([box] { box->reset(); });
}

std::size_t pool_threads() { return static_cast<std::size_t>(arena().max_concurrency()); }

void run_side_by_side(std::span<const Task> tasks) {
  if (tasks.empty()) return;
  std::vector<std::exception_ptr> failures(tasks.size());
  arena().execute([&] {
    tbb::task_group group;
    for (std::size_t i = 1; i < tasks.size(); ++i) {
      group.run([&, i] {
        try {
          tasks[i]();
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
    try {
      tasks[0]();
    } catch (...) {
      failures[0] = std::current_exception();
    }
    group.wait();
  });
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void run_side_by_side_if_large(std::size_t rows, std::span<const Task> tasks) {
  if (rows >= ROWS_WORTH_THREADS && tasks.size() > 1) {
    run_side_by_side(tasks);
    return;
  }
  for (const Task& task : tasks) task();
}

void for_each_part(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body,
                   std::size_t grain) {
  if (count < ROWS_WORTH_THREADS) {
    body(0, count);
    return;
  }
  arena().execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, std::max<std::size_t>(grain, 1)),
                      [&](const tbb::blocked_range<std::size_t>& part) {
                        body(part.begin(), part.end());
                      });
  });
}

namespace detail {

struct Started::State {
  std::promise<void> done;
  std::future<void> result = done.get_future();
};

Started::Started(Task task) : state_(std::make_shared<State>()) {
  arena().enqueue([state = state_, task = std::move(task)] {
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      state->done.set_exception(failure);
    } else {
      state->done.set_value();
    }
  });
}

Started::~Started() {
  if (state_ != nullptr && state_->result.valid()) state_->result.wait();
}

void Started::wait() {
  State& state = *state_;
  // The caller blocks rather than help: it has work of its own to do the moment the result is
  // there, such as installing a model.
  state.result.wait();
  state.result.get();
}

}  // namespace detail
}  // namespace corvanta
