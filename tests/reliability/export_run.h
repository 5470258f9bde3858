#pragma once
// The program's export as a child process: the driver started through `sh -c`, so that a test
// can put a shell in front of it (limits, namespaces, environment), and what it showed and said.

#include <filesystem>
#include <string>
#include <vector>

#include "reliability/child_process.h"

namespace corvanta::testing {

struct ExportRun {
  ChildExit exit;
  std::vector<std::string> box;  // title, then the text's lines; empty when no box showed
  std::vector<std::string> err;
};

// Runs `sh -c script driver export` in `workdir`: "$0" is the driver, "$@" its argument.
[[nodiscard]] ExportRun run_export(const std::filesystem::path& workdir, const std::string& script);

// The script that runs the driver as it is.
inline const std::string PLAIN = "exec \"$0\" \"$@\"";

}  // namespace corvanta::testing
