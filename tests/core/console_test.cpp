#include "core/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/traced_error.h"

// Outside any anonymous namespace, so that the test program exports its name to the trace.
[[gnu::noinline]] void corvanta_test_raise_traced() {
  throw corvanta::TracedError("the store is gone");
}

namespace corvanta {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program's own failures name the stack where they were raised; any other failure at least
// the stack of the handler that caught it.
TEST(ReportException, PrintsTheFailureLineAndThenItsStack) {
  struct Case {
    std::string name;
    void (*raise)();
    std::string failure_line, header;
    std::string named, not_named;  // parts of the function names of the frames
  };
  const std::vector<Case> cases{
      {"own failure", &corvanta_test_raise_traced,
       "Failure in on_test: corvanta::TracedError: the store is gone",
       "Stack trace (where it was raised):", "corvanta_test_raise_traced", "report_exception"},
      {"library failure", [] { throw std::out_of_range("no such row"); },
       "Failure in on_test: std::out_of_range: no such row",
       "Stack trace (where it was caught):", "report_exception", "corvanta_test_raise_traced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    try {
      c.raise();
    } catch (const std::exception& e) {
      report_exception("on_test", e);
    }
    const std::vector<std::string> lines = lines_of(::testing::internal::GetCapturedStderr());
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0], c.failure_line);
    EXPECT_EQ(lines[1], c.header);
    const auto some_frame_names = [&lines](const std::string& name) {
      for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].find(name) != std::string::npos) return true;
      }
      return false;
    };
    EXPECT_TRUE(some_frame_names(c.named)) << c.named;
    EXPECT_FALSE(some_frame_names(c.not_named)) << c.not_named;
  }
}

}  // namespace
}  // namespace corvanta
