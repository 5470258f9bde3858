/*
 * Starts a program with posix_spawn in a given folder and follows it until its exit status is
 * collected. The constructor builds the argument and environment arrays, queues the stream
 * redirections and spawns. The waiting and killing methods all go through reap, which stores the
 * status in exit_; once that is set, the pid is neither waited for nor signalled again.
 */
#include "reliability/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvanta::testing {
namespace {

// The test's environment, with the child on the offscreen platform and a runtime folder of its
// own when the test has none.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited platform entry is dropped, not just followed by a second one, since which
    // duplicate a lookup finds is not defined.
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string dir = "/tmp/corvanta-test-runtime-" + std::to_string(getuid());
    // A folder left by an earlier run of the same user makes mkdir fail, and that folder is then
    // reused.
    mkdir(dir.c_str(), 0700);
    env.push_back("XDG_RUNTIME_DIR=" + dir);
  }
  return env;
}

// The result borrows the strings' buffers, so `texts` must outlive it and stay unchanged; the
// closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  // A copy would destroy the same actions twice.
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// A child starts with the default action on a write past the file-size limit, as from a shell,
// whatever the test process set for itself.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    // Without this flag the signal set above is ignored, and an ignored SIGXFSZ would stay ignored
    // in the child.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

}  // namespace

// A file that cannot be opened gives no lines; a last line without a newline still counts.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& workdir, ChildStreams streams)
    : out_file_(workdir / ".child-out.txt"), err_file_(workdir / ".child-err.txt") {
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = child_environment();
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  SpawnActions actions;
  // Actions run in the child in the order added, so the test's own working directory does not
  // change.
  posix_spawn_file_actions_addchdir_np(actions.get(), workdir.c_str());
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  switch (streams) {
    case ChildStreams::Files:
      posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, out_file_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, err_file_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    // Writes to either stream fail with EBADF here, and with ENOSPC in the /dev/full case below.
    case ChildStreams::Closed:
      posix_spawn_file_actions_addclose(actions.get(), STDOUT_FILENO);
      posix_spawn_file_actions_addclose(actions.get(), STDERR_FILENO);
      break;
    case ChildStreams::DeviceFull:
      posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/full", O_WRONLY, 0);
      break;
  }
  const SpawnAttributes attributes;
  const int rc = posix_spawn(&pid_, program.c_str(), actions.get(), attributes.get(), argv.data(),
                             envp.data());
  if (rc != 0) throw std::runtime_error("cannot start " + program.string());
}

ChildProcess::~ChildProcess() {
  if (!exit_) kill_now();
}

// Returns true once the exit status is known, false while the child still runs; `block` waits for
// the exit.
bool ChildProcess::reap(bool block) {
  if (exit_) return true;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done != pid_) return false;
  ChildExit result;
  result.killed_by_signal = WIFSIGNALED(status);
  // exit(3) gives code 3 with killed_by_signal false; a SIGKILL gives code 9 with it true.
  result.code = result.killed_by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
  exit_ = result;
  return true;
}

bool ChildProcess::wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    // The child may have met the condition between the check above and its exit, so it is asked
    // once more.
    if (reap(false)) return condition();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

ChildExit ChildProcess::kill_now() {
  if (!exit_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  return *exit_;
}

ChildExit ChildProcess::wait_for_exit(std::chrono::seconds limit) {
  // The condition never holds, so the wait ends at the child's exit or the limit; the extra reap
  // catches an exit during the last sleep before the child is killed.
  if (!wait_until([] { return false; }, limit)) reap(false);
  if (!exit_) return kill_now();
  return *exit_;
}

std::vector<std::string> ChildProcess::out_lines() const { return read_lines(out_file_); }
std::vector<std::string> ChildProcess::err_lines() const { return read_lines(err_file_); }

}  // namespace corvanta::testing
