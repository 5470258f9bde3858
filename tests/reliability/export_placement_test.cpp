// Where the export puts its workbook, on file systems that make that hard: a working folder in
// which no file can be created, and file systems without a rename that refuses to replace, or
// without hard links too, while another program puts a file under the workbook's name at the
// last moment. The program runs as a child process, with the file system's calls played by a
// preloaded library or a read-only mount of its own.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "reliability/export_run.h"
#include "reliability/reliability_fixture.h"
#include "support/archive_parts.h"
#include "support/unfinished_workbook.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

const fs::path EXPORT_NAME = "MRR_Export_20240315_090000.xlsx";
const std::string FAILED_HEADER = "An error occurred while exporting:";

// The driver with the file-system library preloaded and the given switches on. A sanitized
// driver is told that its runtime need not come first.
std::string preloaded(const std::string& switches) {
  return switches + " LD_PRELOAD=" + FILE_SYSTEM_FAULTS +
         " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:verify_asan_link_order=0\" " + PLAIN;
}

bool can_make_mount_namespaces() {
  return std::system("unshare --user --map-root-user --mount true 2>/dev/null") == 0;
}

// The box said the failure with `reason`, standard error said the same reason, and nothing that
// looks like an export is left in `folder`.
void expect_failure_said(const ExportRun& run, const std::string& reason, const fs::path& folder) {
  ASSERT_GE(run.box.size(), 3u) << "no message box";
  EXPECT_EQ(run.box[0], "Export Failed");
  EXPECT_EQ(run.box[1], FAILED_HEADER);
  EXPECT_NE(run.box[2].find(reason), std::string::npos) << run.box[2];
  EXPECT_TRUE(std::find(run.err.begin(), run.err.end(), "Export failed: " + run.box[2]) !=
                  run.err.end() ||
              std::any_of(run.err.begin(), run.err.end(),
                          [&](const std::string& line) {
                            return says_unfinished_removed(line, folder / EXPORT_NAME, run.box[2]);
                          }))
      << "standard error does not say why: " << ::testing::PrintToString(run.err);
  for (const std::string& name : exports_in(folder)) {
    EXPECT_FALSE(name.ends_with(".part")) << name << " was left";
  }
}

// A working folder on a read-only mount (the data folder, a link out of it, stays writable): the
// file cannot be created, and the box and standard error say why.
TEST_F(FaultTest, AFolderWhereNoFileCanBeCreatedSaysWhyOnStandardError) {
  if (!can_make_mount_namespaces()) {
    GTEST_SKIP() << "this system lets no process make a mount namespace of its own";
  }
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  fs::create_directory_symlink(dir.path() / "data_source", work / "data_source");
  // The driver notes the box in its working folder: through a link, made once the test's run has
  // cleared the old note, to a file outside.
  const std::string script = "ln -s " + (dir.path() / "export.box").string() +
                             " export.box && "
                             "unshare --user --map-root-user --mount sh -c 'mount --bind \"$1\" "
                             "\"$1\" && mount -o remount,bind,ro \"$1\" && cd \"$1\" && exec "
                             "\"$0\" export' \"$0\" " +
                             work.string();
  const ExportRun run = run_export(work, script);
  EXPECT_EQ(run.exit.code, 0);
  expect_failure_said(
      run, "Cannot create " + (work / EXPORT_NAME).string() + ": Read-only file system", work);
  EXPECT_TRUE(exports_in(work).empty());
}

struct Placement {
  const char* name;
  std::string switches;
  bool file_in_the_way;
};

void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

class FallbackRename : public FaultTest, public ::testing::WithParamInterface<Placement> {};

// Without the no-replace rename the workbook still lands whole under its name, and a file that
// another program puts there at the last moment is never replaced.
TEST_P(FallbackRename, PutsTheWorkbookInPlaceAndNeverReplacesAFile) {
  const Placement& placement = GetParam();
  const ExportRun run = run_export(dir.path(), preloaded(placement.switches));
  EXPECT_EQ(run.exit.code, 0);
  const fs::path file = dir.path() / EXPORT_NAME;
  if (placement.file_in_the_way) {
    expect_failure_said(run, "a file of that name appeared while the workbook was written",
                        dir.path());
    EXPECT_TRUE(file_bytes(file) == "another program's file\n")
        << "the file in the way was replaced";
    EXPECT_EQ(exports_in(dir.path()), std::vector<std::string>{EXPORT_NAME.string()});
  } else {
    ASSERT_FALSE(run.box.empty()) << "no message box";
    EXPECT_EQ(run.box[0], "Export Successful") << ::testing::PrintToString(run.box);
    EXPECT_TRUE(read_archive_parts(file).contains("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(exports_in(dir.path()), std::vector<std::string>{EXPORT_NAME.string()});
    EXPECT_FALSE(any_line_has(run.err, "Export failed")) << ::testing::PrintToString(run.err);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, FallbackRename,
    ::testing::Values(Placement{"NoNoReplaceRename", "CORVANTA_NO_RENAME_NOREPLACE=1", false},
                      Placement{"NoNoReplaceRenameFileInTheWay",
                                "CORVANTA_NO_RENAME_NOREPLACE=1 CORVANTA_FILE_IN_THE_WAY=1", true},
                      Placement{"NoNoReplaceRenameNoLinks",
                                "CORVANTA_NO_RENAME_NOREPLACE=1 CORVANTA_NO_HARD_LINKS=1", false}),
    [](const ::testing::TestParamInfo<Placement>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvanta::testing
