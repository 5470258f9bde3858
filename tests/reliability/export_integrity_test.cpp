// The exported workbook is whole or absent, whatever stops its writing: a file-size limit (with
// the signal it sends left at its default or ignored), a temporary folder that fills, a kill part
// way. The program itself runs as a child process, since each of these acts on a whole process.

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/child_process.h"
#include "reliability/export_run.h"
#include "reliability/reliability_fixture.h"
#include "support/archive_parts.h"
#include "support/unfinished_workbook.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

const fs::path EXPORT_NAME = "MRR_Export_20240315_090000.xlsx";

// `customers` customers of two contracts each, with two contract lines and two references a
// contract over the fixture's three months: sheets of megabytes that pack to a fraction.
void write_many_customers(const TempDir& dir, int customers) {
  std::ostringstream ledger;
  std::ostringstream contracts;
  std::ostringstream billing;
  ledger << "Account,Amount,Customer ID,Customer Name,Contract ID,Contract Name,Posting Date,"
            "Reference No.\n";
  contracts << "Customer ID,Customer Name,Contract ID,Contract Name,Line Number,Item,"
               "Item Description,Scheduled Posting Date,Amount,Status,MRR Category\n";
  billing << "Customer ID,Customer Name,Contract ID,Contract Name,Item,Scheduled Billing Date,"
             "Amount,Billed,Status\n";
  for (int c = 0; c < customers; ++c) {
    const std::string customer = "C" + std::to_string(c) + ",Customer " + std::to_string(c);
    for (int k = 0; k < 2; ++k) {
      const std::string contract = customer + ",K" + std::to_string(c) + "-" + std::to_string(k) +
                                   ",Contract " + std::to_string(k);
      for (int month = 1; month <= 3; ++month) {
        const std::string day = "2024-0" + std::to_string(month) + "-15";
        for (int line = 1; line <= 2; ++line) {
          const int amount = 100 * (c % 7 + 1) + 10 * month + line;
          contracts << contract << "," << line << ",M100,Managed service," << day << "," << amount
                    << ",Active,\n";
          ledger << "40101,-" << amount << "," << contract << "," << day << ",R-" << c << "-" << k
                 << "-" << line << "\n";
        }
      }
      billing << contract << ",I900,2024-02-01," << 50 + c % 5 << ",False,Active\n";
    }
  }
  dir.write("data_source/ledger.csv", ledger.str());
  dir.write("data_source/contracts.csv", contracts.str());
  dir.write("data_source/contractsbilling.csv", billing.str());
}

// The export at the fixture's clock, for the sizes of what it writes.
struct Sizes {
  std::uintmax_t archive = 0;
  std::uintmax_t sheets = 0;       // every sheet's part, unpacked
  std::uintmax_t first_sheet = 0;  // "Contracts"
};

class ExportIntegrity : public FaultTest {
 protected:
  void SetUp() override {
    write_many_customers(dir, 1500);
    const ExportRun first = run_export(dir.path(), PLAIN);
    ASSERT_EQ(first.box.empty() ? "" : first.box.front(), "Export Successful");
    const fs::path written = dir.path() / EXPORT_NAME;
    sizes_.archive = fs::file_size(written);
    for (const auto& [name, size] : archive_part_sizes(written)) {
      if (name.starts_with("xl/worksheets/")) sizes_.sheets += size;
      if (name == "xl/worksheets/sheet1.xml") sizes_.first_sheet = size;
    }
    fs::remove(written);
    // The sizes the cases below need: rows of megabytes that pack small.
    ASSERT_GT(sizes_.first_sheet, 500'000u);
    ASSERT_LT(2 * sizes_.archive, sizes_.first_sheet);
  }

  // The box showed the failure, with `reason` in its text, and standard error said it too; the
  // program ended normally, and neither a workbook nor its unfinished file is left.
  void expect_failed_cleanly(const ExportRun& run, const std::string& reason) const {
    EXPECT_FALSE(run.exit.killed_by_signal) << "signal " << run.exit.code;
    EXPECT_EQ(run.exit.code, 0);
    ASSERT_GE(run.box.size(), 3u) << "no message box";
    EXPECT_EQ(run.box[0], "Export Failed");
    EXPECT_EQ(run.box[1], "An error occurred while exporting:");
    EXPECT_NE(run.box[2].find(reason), std::string::npos) << run.box[2];
    EXPECT_EQ(exports_in(dir.path()), std::vector<std::string>{});
    EXPECT_TRUE(std::any_of(run.err.begin(), run.err.end(),
                            [&](const std::string& line) {
                              return says_unfinished_removed(line, dir.path() / EXPORT_NAME,
                                                             run.box[2]);
                            }))
        << "standard error does not say why the export failed and that the unfinished workbook "
           "was removed";
  }

  Sizes sizes_;
};

// A limit that the packed workbook stays below and the rows of its first sheet do not: what a
// limit cuts is the library's temporary files.
TEST_F(ExportIntegrity, AFileSizeLimitFailsTheExportAndLeavesNothing) {
  const std::uintmax_t limit_blocks = 3 * sizes_.archive / 2 / 512;
  const std::string limited = "ulimit -f " + std::to_string(limit_blocks) + " && ";
  for (const std::string& signal : {std::string(), std::string("trap '' XFSZ && ")}) {
    SCOPED_TRACE(signal.empty() ? "default signal action" : "signal ignored");
    expect_failed_cleanly(run_export(dir.path(), limited + signal + PLAIN), "File too large");
  }
}

// A temporary folder of its own, on a small file system mounted for the child alone (a user and
// mount namespace, as an ordinary user may make). Too small for the rows, or big enough for the
// rows but not for the copy of the first sheet the library makes when it saves.
TEST_F(ExportIntegrity, AFullTemporaryFolderFailsTheExportAndLeavesNothing) {
  if (std::system("unshare --user --map-root-user --mount true 2>/dev/null") != 0) {
    GTEST_SKIP() << "this system lets no process make a mount namespace of its own";
  }
  const fs::path small = dir.path() / "small-tmp";
  fs::create_directory(small);
  struct Case {
    std::string name;
    std::uintmax_t bytes;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"rows do not fit", sizes_.sheets / 2,
       "a write to the temporary folder " + small.string() + " failed: No space left on device"},
      {"the copy made when saving does not fit", sizes_.sheets + sizes_.first_sheet / 2,
       "the saved workbook is damaged (xl/worksheets/sheet1.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script =
        "unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=" +
        std::to_string(c.bytes) + " tmpfs " + small.string() + " && TMPDIR=" + small.string() +
        " exec \"$0\" export' \"$0\"";
    expect_failed_cleanly(run_export(dir.path(), script), c.reason);
  }
}

// Killed while the workbook is written: nothing under a workbook's name is left half-written.
TEST_F(ExportIntegrity, AnExportKilledPartWayLeavesNoBrokenWorkbook) {
  ChildProcess program(RELIABILITY_DRIVER, {"export"}, dir.path());
  ASSERT_TRUE(program.wait_until([&] { return !exports_in(dir.path()).empty(); }))
      << "the export wrote no file";
  const ChildExit killed = program.kill_now();
  ASSERT_TRUE(killed.killed_by_signal) << "the export ended before the kill";
  for (const std::string& name : exports_in(dir.path())) {
    const fs::path file = dir.path() / name;
    if (file.extension() == ".xlsx") {
      EXPECT_NO_THROW((void)read_archive_parts(file)) << file << " is a broken workbook";
    } else {
      EXPECT_TRUE(is_unfinished_name_of(file.string(), dir.path() / EXPORT_NAME)) << file;
    }
  }
}

}  // namespace
}  // namespace corvanta::testing
