// The "Export to Excel" button of the real window: the workbook it writes and the box it shows.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export/workbook_reader.h"
#include "ui/handler_fixture.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

// Holds what the message box showed, so tests can check it after the box is gone. export_now()
// queues the answer, clicks the button and returns this record; the tests then read the workbook
// back from disk or look for the file. File names are predictable because the fixture fixes the
// clock at 15 March 2024, 09:00:00.
struct Box {
  QString title;
  QString text;
  bool wait_cursor_shown = false;
};

class ExportCommandTest : public HandlerWindowTest {
 protected:
  // Clicks the button and answers the box that follows.
  Box export_now() const {
    Box box;
    // Queued before the click, which does not return until the box has been answered. That is also
    // why capturing the local `box` by reference works.
    when_dialog_opens([&](QDialog& dialog) {
      auto* message = qobject_cast<QMessageBox*>(&dialog);
      ASSERT_NE(message, nullptr);
      box.title = message->windowTitle();
      box.text = message->text();
      // Sampled while the box is still up, as a wait cursor over it is what the tests rule out.
      box.wait_cursor_shown = QApplication::overrideCursor() != nullptr;
      QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(window->btn_export, Qt::LeftButton);
    return box;
  }

  [[nodiscard]] fs::path exported(const char* name) const {
    // Resolves the folder and not the file, which need not exist yet. canonical() follows symbolic
    // links, so the path can match the one in the message, and it throws if the folder is gone.
    return fs::canonical(dir.path()) / name;
  }

  static QString success_text(const fs::path& file) {
    return QStringLiteral("Data exported successfully to:\n") +
           QString::fromStdString(file.string());
  }
};

TEST_F(ExportCommandTest, WritesEverySheetInOrderAndNamesTheAbsolutePath) {
  const Box box = export_now();

  const fs::path file = exported("MRR_Export_20240315_090000.xlsx");
  EXPECT_EQ(box.title, QStringLiteral("Export Successful"));
  EXPECT_EQ(box.text, success_text(file));
  EXPECT_FALSE(box.wait_cursor_shown);
  const XlsxWorkbook workbook = read_workbook(file);
  EXPECT_EQ(
      workbook.sheet_names(),
      (std::vector<std::string>{"Contracts", "Ledger_Actuals", "Ledger_MoM_Changes", "MRR_Summary",
                                "Backlog_General_PS", "Backlog_Recurring_PS"}));
}

TEST_F(ExportCommandTest, DifferenceSheetKeepsRowsBySumOfAbsoluteChanges) {
  // R-6 changes by 0.006 and back: 0.012 in all, though no single change reaches 0.01, while its
  // amount, 0.006 in one month, is too small for the amount sheet.
  (void)export_now();
  const XlsxWorkbook workbook = read_workbook(exported("MRR_Export_20240315_090000.xlsx"));
  const auto details = [&](const std::string& sheet) {
    return workbook.sheet(sheet).column_below_header(2);
  };
  const std::vector<XlsxCell> mom = details("Ledger_MoM_Changes");
  const std::vector<XlsxCell> actuals = details("Ledger_Actuals");
  EXPECT_NE(std::find(mom.begin(), mom.end(), S("R-6")), mom.end());
  EXPECT_EQ(std::find(actuals.begin(), actuals.end(), S("R-6")), actuals.end());
  // R-9 serves as a control: it shows that the right column was read, so the absence of R-6 means
  // something.
  EXPECT_NE(std::find(actuals.begin(), actuals.end(), S("R-9")), actuals.end());
}

TEST_F(ExportCommandTest, SecondExportInTheSameSecondKeepsTheFirst) {
  (void)export_now();
  // The clock stands still, so both exports want the same name and the second has to move to the
  // suffix _2.
  const Box second = export_now();

  EXPECT_EQ(second.title, QStringLiteral("Export Successful"));
  EXPECT_EQ(second.text, success_text(exported("MRR_Export_20240315_090000_2.xlsx")));
  EXPECT_TRUE(fs::exists(exported("MRR_Export_20240315_090000.xlsx")));
}

TEST_F(ExportCommandTest, RemovedWorkingFolderReportsTheFailure) {
  // The window was built by the fixture before this, so its data is already loaded and it is the
  // writing that fails.
  fs::remove_all(dir.path());
  const Box box = export_now();

  EXPECT_EQ(box.title, QStringLiteral("Export Failed"));
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("An error occurred while exporting:\n")))
      << box.text.toStdString();
  // The fixed opening must be followed by an actual reason.
  EXPECT_GT(box.text.size(), QStringLiteral("An error occurred while exporting:\n").size());
  EXPECT_FALSE(box.wait_cursor_shown);
}

}  // namespace
}  // namespace corvanta::testing
