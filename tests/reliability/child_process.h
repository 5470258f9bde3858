#pragma once
// A program started as a child process in a working folder of its own, on the offscreen
// platform, its standard streams sent to files (or closed, or to a device that takes nothing).
// A child still running when the object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::testing {

// Where a child's standard output and error go.
enum class ChildStreams { Files, Closed, DeviceFull };

// The lines of a text file; none when it cannot be read.
[[nodiscard]] std::vector<std::string> read_lines(const std::filesystem::path& file);

struct ChildExit {
  bool killed_by_signal = false;
  int code = -1;  // exit status, or the signal number
};

class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& workdir, ChildStreams streams = ChildStreams::Files);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Polls `condition` until it holds or the child ends; false when the child ended first or
  // `limit` passed (a safety net against a hung child, not a measure of speed).
  [[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                                std::chrono::seconds limit = std::chrono::seconds(120));
  // Kills the child with SIGKILL and reaps it.
  ChildExit kill_now();
  // Waits for the child to end by itself; kills it once `limit` has passed.
  [[nodiscard]] ChildExit wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(120));

  [[nodiscard]] std::vector<std::string> out_lines() const;
  [[nodiscard]] std::vector<std::string> err_lines() const;

 private:
  bool reap(bool block);

  pid_t pid_ = -1;
  std::optional<ChildExit> exit_;
  std::filesystem::path out_file_;
  std::filesystem::path err_file_;
};

}  // namespace corvanta::testing
