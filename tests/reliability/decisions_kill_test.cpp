// A decision is stored the moment it is made: the program killed right after it (SIGKILL, no
// shutdown of any kind) shows it at the next start. And a program without a usable standard
// output or error behaves the same, its lines discarded.

#include <filesystem>
#include <string>
#include <vector>

#include "reliability/child_process.h"
#include "reliability/reliability_fixture.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> OVERRIDE_ARGS{"override", "C1", "K1", "2024-02", "100"};
const std::vector<std::string> ASSIGN_ARGS{"assign", "C1", "R-9", "K2"};

// Runs the driver until it has stored its decision, then kills it.
void decide_then_kill(const fs::path& workdir, const std::vector<std::string>& args) {
  ChildProcess program(RELIABILITY_DRIVER, args, workdir);
  const fs::path mark = workdir / "decision.stored";
  ASSERT_TRUE(program.wait_until([&] { return fs::exists(mark); }))
      << "no decision was stored; the driver said:\n"
      << (program.err_lines().empty() ? "" : program.err_lines().back());
  const ChildExit killed = program.kill_now();
  EXPECT_TRUE(killed.killed_by_signal);
  EXPECT_EQ(killed.code, SIGKILL);
  fs::remove(mark);
}

TEST_F(FaultTest, DecisionsStoredBeforeAKillShowAtTheNextStart) {
  decide_then_kill(dir.path(), OVERRIDE_ARGS);
  decide_then_kill(dir.path(), ASSIGN_ARGS);
  expect_both_stored();
  const auto state = read_stored_state(db_file());
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->integrity, "ok");
  expect_next_start_shows_both();
}

class WithoutConsole : public FaultTest, public ::testing::WithParamInterface<ChildStreams> {};

TEST_P(WithoutConsole, StartsStoresAndClosesAsUsual) {
  for (const std::vector<std::string>& args : {OVERRIDE_ARGS, ASSIGN_ARGS}) {
    std::vector<std::string> closing = args;
    closing.emplace_back("--then-close");
    ChildProcess program(RELIABILITY_DRIVER, closing, dir.path(), GetParam());
    const ChildExit exit = program.wait_for_exit();
    EXPECT_FALSE(exit.killed_by_signal) << "signal " << exit.code;
    EXPECT_EQ(exit.code, 0);
  }
  expect_both_stored();
  const auto state = read_stored_state(db_file());
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->integrity, "ok");
  EXPECT_EQ(state->rows("ledger"), 15);
}

INSTANTIATE_TEST_SUITE_P(Streams, WithoutConsole,
                         ::testing::Values(ChildStreams::Closed, ChildStreams::DeviceFull),
                         [](const ::testing::TestParamInfo<ChildStreams>& param) {
                           return param.param == ChildStreams::Closed ? std::string("Closed")
                                                                      : std::string("DeviceFull");
                         });

}  // namespace
}  // namespace corvanta::testing
