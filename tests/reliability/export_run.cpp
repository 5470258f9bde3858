/*
 * Waits for the scripted child to exit before collecting its box note and standard error.
 */
#include "reliability/export_run.h"

namespace corvanta::testing {

ExportRun run_export(const std::filesystem::path& workdir, const std::string& script) {
  const std::filesystem::path box_file = workdir / "export.box";
  // Without this, a run that shows no box would return an earlier run's note.
  std::filesystem::remove(box_file);
  ChildProcess program("/bin/sh", {"-c", script, RELIABILITY_DRIVER, "export"}, workdir);
  ExportRun run;
  run.exit = program.wait_for_exit();
  run.box = read_lines(box_file);
  run.err = program.err_lines();
  return run;
}

}  // namespace corvanta::testing
