#pragma once
// The base of the program's own failure types: it takes the call stack where the failure is
// raised, which the handler that catches it prints under its failure line.

#include <stdexcept>
#include <string>

#include "core/stack_trace.h"

namespace corvanta {

class TracedError : public std::runtime_error {
 public:
  explicit TracedError(const std::string& what) : std::runtime_error(what) {}
  explicit TracedError(const char* what) : std::runtime_error(what) {}

  [[nodiscard]] const StackTrace& raised_at() const noexcept { return raised_at_; }

 private:
  StackTrace raised_at_ = StackTrace::here();
};

}  // namespace corvanta
