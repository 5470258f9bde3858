#include "core/stack_trace.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>

namespace corvanta {

// Not inlined, so that the frame to leave out is always this one.
[[gnu::noinline]] StackTrace StackTrace::here() noexcept {
  StackTrace trace;
  void* frames[MAX_FRAMES + 1];
  const int depth = backtrace(frames, MAX_FRAMES + 1);
  for (int i = 1; i < depth; ++i) trace.frames_[static_cast<std::size_t>(i - 1)] = frames[i];
  trace.depth_ = depth > 0 ? depth - 1 : 0;
  return trace;
}

void StackTrace::print() const noexcept {
  // Lines already printed through the stream come first; the frames go to the descriptor.
  std::fflush(stderr);
  backtrace_symbols_fd(frames_.data(), depth_, STDERR_FILENO);
}

}  // namespace corvanta
