#include "core/task_pool.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>

// oneTBB is not built with ThreadSanitizer, so the hand-over of a task to a worker and back is
// invisible to it; these marks tell it what the pool's own synchronisation guarantees.
#if defined(__SANITIZE_THREAD__)
#define CORVANTA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANTA_TSAN 1
#endif
#endif

#ifdef CORVANTA_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace corvanta {
namespace {

// Marks one hand-over point: whatever one side did before release() the other side sees after
// acquire().
class HandOver {
 public:
  void release() noexcept {
#ifdef CORVANTA_TSAN
    __tsan_release(this);
#endif
  }
  void acquire() noexcept {
#ifdef CORVANTA_TSAN
    __tsan_acquire(this);
#endif
  }

 private:
  char mark_ = 0;
};

tbb::task_arena& arena() {
  // At least one worker besides the calling thread, even on a single core, so that work started
  // from the GUI thread always progresses.
  static tbb::task_arena pool(
      std::max(2, static_cast<int>(std::thread::hardware_concurrency())), 1);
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
    hand_over_.release();
    arena().enqueue([this, job = std::move(job)] {
      hand_over_.acquire();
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
  HandOver hand_over_;
};

Background& background() {
  (void)arena();  // made first, so it is still there while the last jobs are waited for
  static Background jobs;
  return jobs;
}

}  // namespace

void release_on_pool(std::shared_ptr<const void> garbage) {
  if (garbage == nullptr) return;
  // The pool calls its tasks as constant functions; the box lets this one let go.
  auto box = std::make_shared<std::shared_ptr<const void>>(std::move(garbage));
  background().add([box] { box->reset(); });
}

void run_side_by_side(std::span<const Task> tasks) {
  if (tasks.empty()) return;
  std::vector<std::exception_ptr> failures(tasks.size());
  HandOver start;
  HandOver finish;
  start.release();
  arena().execute([&] {
    tbb::task_group group;
    for (std::size_t i = 1; i < tasks.size(); ++i) {
      group.run([&, i] {
        start.acquire();
        try {
          tasks[i]();
        } catch (...) {
          failures[i] = std::current_exception();
        }
        finish.release();
      });
    }
    try {
      tasks[0]();
    } catch (...) {
      failures[0] = std::current_exception();
    }
    group.wait();
  });
  finish.acquire();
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
  HandOver start;
  HandOver finish;
  start.release();
  arena().execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, std::max<std::size_t>(grain, 1)),
                      [&](const tbb::blocked_range<std::size_t>& part) {
                        start.acquire();
                        body(part.begin(), part.end());
                        finish.release();
                      });
  });
  finish.acquire();
}

namespace detail {

struct Started::State {
  std::promise<void> done;
  std::future<void> result = done.get_future();
  HandOver start;
  HandOver finish;
};

Started::Started(Task task) : state_(std::make_shared<State>()) {
  state_->start.release();
  arena().enqueue([state = state_, task = std::move(task)] {
    state->start.acquire();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    state->finish.release();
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
  state.finish.acquire();
  state.result.get();
}

}  // namespace detail
}  // namespace corvanta
