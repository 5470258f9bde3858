// The export when its folder is gone or its file name is taken: a clear message box either way,
// nothing in the way overwritten, and the window goes on working.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reliability/reliability_fixture.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

struct ExportBox {
  QString title;
  QString text;
};

// Presses "Export to Excel" and returns the box it showed, which is then closed.
std::optional<ExportBox> export_from(MainWindow& window) {
  auto box = std::make_shared<std::optional<ExportBox>>();
  when_dialog_opens([box](QDialog& dialog) {
    if (auto* message = qobject_cast<QMessageBox*>(&dialog)) {
      *box = ExportBox{message->windowTitle(), message->text()};
      message->accept();
    }
  });
  window.btn_export->click();
  return *box;
}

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
  EXPECT_EQ(run.err, std::vector<std::string>{"Failure in on_category_clicked: "
                                              "corvanta::DatabaseError: unable to open database "
                                              "file: data_source/mrr_data.db"});
  EXPECT_TRUE(run.qt_warnings.isEmpty()) << run.qt_warnings.join('\n').toStdString();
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
