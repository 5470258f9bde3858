#pragma once
// The call stack at one moment, kept as return addresses and written out only when asked, so
// that taking it costs little where a failure is raised.

#include <array>

namespace corvanta {

class StackTrace {
 public:
  // The stack of the code that calls here(), its own frame first.
  [[nodiscard]] static StackTrace here() noexcept;

  // One line per frame on standard error, as glibc names them: the module, the function where
  // the program exports its names, the offset and the address.
  void print() const noexcept;

 private:
  static constexpr int MAX_FRAMES = 128;
  std::array<void*, MAX_FRAMES> frames_{};
  int depth_ = 0;
};

}  // namespace corvanta
