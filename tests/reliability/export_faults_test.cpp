// The export when its folder is gone, its file name is taken or its writing fails: a clear
// message box either way, nothing in the way overwritten, no broken workbook left, and the window
// goes on working.

#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reliability/export_box.h"
#include "reliability/reliability_fixture.h"
#include "support/archive_parts.h"
#include "support/unfinished_workbook.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

// The name the export takes at the fixture's clock.
const std::string EXPORT_NAME = "MRR_Export_20240315_090000.xlsx";

TEST_F(FaultTest, RemovedWorkingFolderFailsTheExportWithAMessage) {
  std::optional<ExportBox> box;
  bool refreshed_after = false;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) {
    fs::remove_all(dir.path());
    box = export_from(window);
    const int runs = window.update_views_runs();
    window.check_diff->toggle();
    refreshed_after = window.update_views_runs() == runs + 1;
    // A decision has nowhere to go either, and says so.
    EXPECT_TRUE(set_override(window, ACME, K1, FEB, CHOSEN_CODE));
    EXPECT_TRUE(window.manual_override_keys.empty());
  });
  ASSERT_TRUE(box.has_value()) << "no message box";
  EXPECT_EQ(box->title, QStringLiteral("Export Failed"));
  EXPECT_TRUE(box->text.startsWith(QStringLiteral("An error occurred while exporting:\n")));
  EXPECT_GT(box->text.size(), QStringLiteral("An error occurred while exporting:\n").size())
      << "the message says why";
  EXPECT_TRUE(refreshed_after);
  EXPECT_TRUE(run.cursor_restored);
  const QString reason =
      box->text.mid(QStringLiteral("An error occurred while exporting:\n").size());
  EXPECT_EQ(without_stack_traces(run.err),
            (std::vector<std::string>{"Export failed: " + reason.toStdString(),
                                      "Failure in on_category_clicked: "
                                      "corvanta::DatabaseError: unable to open database "
                                      "file: data_source/mrr_data.db"}));
  EXPECT_TRUE(each_failure_has_a_trace(run.err));
  EXPECT_TRUE(run.qt_warnings.isEmpty()) << run.qt_warnings.join('\n').toStdString();
}

// Lowers the process's file-size limit, as a disk that fills does, until destroyed; writes past
// it fail (SIGXFSZ ignored) instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

// A failure after the workbook file was begun: a figure Excel cannot store (two amounts of
// 1e308 in one month), or a disk that fills while the workbook is saved. The box says why, in
// its own words, and no file that looks like an export is left.
TEST_F(FaultTest, FailedExportLeavesNoWorkbook) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::function<std::optional<ExportBox>(MainWindow&)> gesture;
    std::string reason;  // part of the box's text
  };
  const std::vector<Case> cases{
      {"figure Excel cannot store",
       [this] {
         dir.write("data_source/contracts.csv",
                   std::string(HANDLER_CONTRACTS_CSV) +
                       "C3,Gamma,K5,Gamma MS,1,M100,Managed service,2024-02-01,1e308,Active,\n"
                       "C3,Gamma,K5,Gamma MS,1,M100,Managed service,2024-02-01,1e308,Active,\n");
       },
       [](MainWindow& window) { return export_from(window); },
       "of sheet 'Contracts' holds a value that is not a finite number (inf)"},
      {"disk full", [] {},
       [](MainWindow& window) {
         const FileSizeLimit full(4096);
         return export_from(window);
       },
       "Cannot save " + (dir.path() / EXPORT_NAME).string() + ": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_handler_inputs(dir);
    fs::remove(db_file());
    c.arrange();
    std::optional<ExportBox> box;
    const AppRun run = run_app(dir.path(), [&](MainWindow& window) { box = c.gesture(window); });
    ASSERT_TRUE(box.has_value()) << "no message box";
    EXPECT_EQ(box->title, QStringLiteral("Export Failed"));
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("An error occurred while exporting:\n")));
    EXPECT_TRUE(box->text.contains(QString::fromStdString(c.reason))) << box->text.toStdString();
    EXPECT_EQ(exports_in(dir.path()), std::vector<std::string>{});
    // The workbook library says what went wrong in its own lines first.
    EXPECT_TRUE(says_unfinished_removed(run.err.empty() ? "" : run.err.back(),
                                        dir.path() / EXPORT_NAME, c.reason))
        << (run.err.empty() ? "" : run.err.back());
  }
}

// A NUL inside a name or reference is written as the escape the workbook library gives the other
// control characters, so the cell holds the whole text.
TEST_F(FaultTest, ANulInsideATextIsExportedWhole) {
  const std::string nul(1, '\0');
  const std::string customer = "C3,Nul" + nul + "Inside,K5,Plan" + nul + "B";
  dir.write("data_source/contracts.csv", std::string(HANDLER_CONTRACTS_CSV) + customer +
                                             ",1,M100,Managed service,2024-02-01,100,Active,\n");
  dir.write("data_source/ledger.csv", std::string(HANDLER_LEDGER_CSV) + "40101,-100," + customer +
                                          ",2024-02-15,R" + nul + "1\n");
  std::optional<ExportBox> box;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) { box = export_from(window); });
  ASSERT_TRUE(box.has_value()) << "no message box";
  ASSERT_EQ(box->title, QStringLiteral("Export Successful")) << box->text.toStdString();
  const std::map<std::string, std::string> parts = read_archive_parts(dir.path() / EXPORT_NAME);
  const auto holds = [&parts](const std::string& sheet, const std::string& text) {
    return parts.at(sheet).find("<t>" + text + "</t>") != std::string::npos;
  };
  for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    EXPECT_TRUE(holds(sheet, "Nul_x0000_Inside")) << sheet;
    EXPECT_TRUE(holds(sheet, "Plan_x0000_B")) << sheet;
  }
  EXPECT_TRUE(holds("xl/worksheets/sheet2.xml", "R_x0000_1"));
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

class NameInTheWay : public FaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NameInTheWay, ExportTakesAnotherNameAndLeavesItAlone) {
  const bool folder = GetParam();
  const fs::path taken = dir.path() / EXPORT_NAME;
  const fs::path kept = folder ? taken / "notes.txt" : taken;
  dir.write(kept.lexically_relative(dir.path()), "keep me");

  std::optional<ExportBox> box;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) { box = export_from(window); });

  ASSERT_TRUE(box.has_value()) << "no message box";
  const fs::path written = dir.path() / "MRR_Export_20240315_090000_2.xlsx";
  EXPECT_EQ(box->title, QStringLiteral("Export Successful")) << box->text.toStdString();
  EXPECT_EQ(box->text, QStringLiteral("Data exported successfully to:\n") +
                           QString::fromStdString(written.string()));
  EXPECT_EQ(file_bytes(written).substr(0, 2), "PK") << "not a workbook";
  EXPECT_EQ(file_bytes(kept), "keep me");
  EXPECT_EQ(fs::is_directory(taken), folder);
  EXPECT_TRUE(run.cursor_restored);
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

INSTANTIATE_TEST_SUITE_P(Export, NameInTheWay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Folder") : std::string("File");
                         });

}  // namespace
}  // namespace corvanta::testing
