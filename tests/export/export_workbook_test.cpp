/*
 * Exports small hand-built ledgers to workbooks, reads them back and compares sheets, cells and
 * outline settings with values worked out by hand. The Window fixture supplies one consistent set
 * of tables; a test changes its members first and then calls inputs(), which hands out pointers
 * into that fixture. Successful exports go through export_and_read, while the failure tests call
 * export_workbook directly so that they can check the exception, the text on standard error and
 * what is left on disk. Two further tests call the backlog summary function and the file name
 * function without writing a workbook.
 */
#include "export/export_workbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analytics/table_builders.h"
#include "export/backlog_sheet.h"
#include "export/workbook_reader.h"
#include "support/temp_dir.h"
#include "support/unfinished_workbook.h"

namespace corvanta {
namespace {

using testing::Blank;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::I;
using testing::make_table;
using testing::Num;
using testing::R;
using testing::S;
using testing::T;
using testing::XlsxSheet;
using testing::XlsxWorkbook;

// The summary sheet's label for category 1: the code, two spaces, an em dash, two spaces, the
// name. The spacing has to match exactly, as cells are compared as whole texts.
const std::string kNewCustomer = "1  \u2014  New Customer";

Cells reals(const std::vector<double>& values) {
  Cells out;
  for (double v : values) out.push_back(R(v));
  return out;
}

// Rows of one contract of one customer: the four key columns, then the given columns.
Table one_contract(const std::string& contract_name,
                   std::vector<std::pair<std::string, Cells>> columns) {
  // The first given column sets the row count, so columns must not be empty and the others should
  // be of the same length. The key columns repeat one value per row, which puts all rows into a
  // single customer and contract group.
  const std::size_t rows = columns.front().second.size();
  Table t;
  t.add_column("customer_id", Cells(rows, T("C1")));
  t.add_column("customer_name", Cells(rows, T("Acme")));
  t.add_column("contract_id", Cells(rows, T("K1")));
  t.add_column("contract_name", Cells(rows, T(contract_name)));
  for (auto& [name, cells] : columns) t.add_column(name, std::move(cells));
  return t;
}

// A pivot whose detail keys are 100, 101, ...
Table pivot(const std::string& detail_col, const std::vector<double>& jan,
            const std::vector<double>& feb) {
  // The number of detail rows follows jan, so feb needs as many values. For example, two values in
  // jan give the keys 100 and 101.
  Cells details;
  for (std::size_t i = 0; i < jan.size(); ++i)
    details.push_back(I(static_cast<std::int64_t>(100 + i)));
  return one_contract("Support",
                      {{detail_col, details}, {"2024-01", reals(jan)}, {"2024-02", reals(feb)}});
}

Table backlog(const std::vector<std::string>& months, const std::vector<double>& amounts,
              const std::vector<double>& billed) {
  Cells month_cells;
  for (const std::string& m : months) month_cells.push_back(T(m));
  return one_contract(
      "Rollout", {{"month", month_cells}, {"amount", reals(amounts)}, {"billed", reals(billed)}});
}

// The window's tables of one small ledger: one contract, changes of 40 and -15.
struct Window {
  // The tables agree with each other: the actuals go from 40 in January to 25 in February, which
  // is the change of -15 in p_l_diff. A test that alters one of them may have to alter the
  // category map too, because the summary joins the changes with it by customer, contract and
  // month.
  std::vector<MonthLabel> visible{"2024-01", "2024-02"};
  Table p_c = pivot("line_number", {100, 100}, {100, 120});
  Table p_l = pivot("reference_no.", {40}, {25});
  Table p_l_diff = pivot("reference_no.", {40}, {-15});
  CategoryMap category_map;
  Table backlog_general = backlog({"2024-01"}, {10}, {0});
  Table backlog_recurring = backlog({"2024-01"}, {5}, {5});

  // The map is keyed by customer and contract id, then month, and must use the ids that
  // one_contract writes (C1, K1). With other ids the changes would find no category.
  Window() {
    category_map.set({"C1", "K1"}, "2024-01", 1);
    category_map.set({"C1", "K1"}, "2024-02", -21);
  }

  // The result points into this Window, so the Window must outlive it and must not be a temporary
  // that ends before the export. Passing Window().inputs() straight into the call is fine, since
  // the temporary lives to the end of the full expression.
  [[nodiscard]] ExportInputs inputs() const {
    ExportInputs in;
    in.visible_months = visible;
    in.contracts = p_c;
    in.ledger_actuals = p_l;
    in.ledger_mom_changes = p_l_diff;
    in.p_l_diff = &p_l_diff;
    in.category_map = &category_map;
    in.backlog_general = &backlog_general;
    in.backlog_recurring = &backlog_recurring;
    return in;
  }
};

// The workbook is read into memory while dir still exists, so the returned value does not depend
// on the file.
XlsxWorkbook export_and_read(const ExportInputs& inputs) {
  const testing::TempDir dir;
  const auto file = dir.path() / "export.xlsx";
  export_workbook(inputs, file);
  return testing::read_workbook(file);
}

TEST(ExportWorkbook, SheetsAndTheirOrder) {
  const Window window;
  // Declared ahead of the cases because their inputs keep pointers to this table and to the empty
  // map until the loop at the end has run.
  const Table no_rows = window.backlog_general.without_rows();
  const CategoryMap no_categories;
  struct Case {
    std::string what;
    ExportInputs inputs;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases;
  cases.push_back({"everything",
                   window.inputs(),
                   {"Contracts", "Ledger_Actuals", "Ledger_MoM_Changes", "MRR_Summary",
                    "Backlog_General_PS", "Backlog_Recurring_PS"}});
  // An empty category map drops MRR_Summary and leaves the other sheets in their order.
  ExportInputs without_summary = window.inputs();
  without_summary.category_map = &no_categories;
  cases.push_back({"no category amounts",
                   without_summary,
                   {"Contracts", "Ledger_Actuals", "Ledger_MoM_Changes", "Backlog_General_PS",
                    "Backlog_Recurring_PS"}});
  ExportInputs empty_general = window.inputs();
  empty_general.backlog_general = &no_rows;
  cases.push_back({"empty general backlog",
                   empty_general,
                   {"Contracts", "Ledger_Actuals", "Ledger_MoM_Changes", "MRR_Summary",
                    "Backlog_Recurring_PS"}});
  // A null backlog pointer is a valid input and leaves the sheet out, just as a table without rows
  // does in the case before.
  ExportInputs no_backlog = window.inputs();
  no_backlog.backlog_general = nullptr;
  no_backlog.backlog_recurring = nullptr;
  cases.push_back({"no backlog tables",
                   no_backlog,
                   {"Contracts", "Ledger_Actuals", "Ledger_MoM_Changes", "MRR_Summary"}});
  for (const Case& c : cases) {
    EXPECT_EQ(export_and_read(c.inputs).sheet_names(), c.expected) << c.what;
  }
}

TEST(ExportWorkbook, PivotSheetsAreGroupedWithTheirColumnNames) {
  const XlsxWorkbook book = export_and_read(Window().inputs());
  const XlsxSheet& contracts = book.sheet("Contracts");
  EXPECT_THAT(contracts.row(1).cells, ElementsAre(S("customer_name"), S("contract_name"),
                                                  S("line_number"), S("2024-01"), S("2024-02")));
  // The customer row sums the two detail lines: 100 + 100 = 200 for January and 100 + 120 = 220
  // for February. The id columns of the tables do not appear on the sheet.
  EXPECT_THAT(contracts.row(2).cells, ElementsAre(S("Acme"), Blank, Blank, Num(200), Num(220)));
  // Group rows stand above their details. The reader reports true when a sheet sets nothing, so
  // this also shows that the export writes the property.
  EXPECT_EQ(contracts.summary_below, false);
  const XlsxSheet& changes = book.sheet("Ledger_MoM_Changes");
  EXPECT_THAT(changes.row(1).cells, ElementsAre(S("customer_name"), S("contract_name"),
                                                S("reference_no."), S("2024-01"), S("2024-02")));
  // Row 2 is the customer, row 3 the contract and row 4 the first detail line, whose key is 100.
  EXPECT_THAT(changes.row(4).cells, ElementsAre(Blank, Blank, Num(100), Num(40), Num(-15)));
}

TEST(ExportWorkbook, SummarySheetListsCategoriesInTableOrderWithZeroFills) {
  Window window;
  window.visible = {"2024-01", "2024-02", "2024-03"};  // 2024-03 is no column of the ledger
  window.p_l_diff = make_table({{"customer_id", {T("C1"), T("C1"), T("C2"), T("C3")}},
                                {"customer_name", {T("Acme"), T("Acme"), T("Bolt"), T("Cog")}},
                                {"contract_id", {T("K1"), T("K1"), T("K2"), T("K3")}},
                                {"contract_name", {T("A"), T("A"), T("B"), T("C")}},
                                {"reference_no.", {I(1), I(2), I(3), I(4)}},
                                {"2024-01", {R(30), R(10), R(7), R(0)}},
                                {"2024-02", {R(0), R(0), R(-2.5), R(-9)}}});
  // Clears what the constructor mapped, which would otherwise leave C1/K1 with a category in
  // 2024-02.
  window.category_map = {};
  window.category_map.set({"C1", "K1"}, "2024-01", 1);
  window.category_map.set({"C2", "K2"}, "2024-01", 100);
  window.category_map.set({"C2", "K2"}, "2024-02", 100);
  window.category_map.set({"C3", "K3"}, "2024-02", -1);
  // Categorises a month that the ledger has no column for; the sheet must still show the month,
  // filled with 0.
  window.category_map.set({"C3", "K3"}, "2024-03", -1);

  // Copied into a value on purpose: sheet() returns a reference into the temporary workbook, which
  // is gone after this statement.
  const XlsxSheet summary = export_and_read(window.inputs()).sheet("MRR_Summary");
  ASSERT_EQ(summary.rows.size(), 5u);
  EXPECT_THAT(summary.row(1).cells,
              ElementsAre(S("Category"), S("2024-01"), S("2024-02"), S("2024-03")));
  // The two reference rows of K1 add up to 30 + 10 = 40. The order of categories that follows, 1,
  // 100, -1, is not a numeric one.
  EXPECT_THAT(summary.row(2).cells, ElementsAre(S(kNewCustomer), Num(40), Num(0), Num(0)));
  EXPECT_THAT(summary.row(3).cells,
              ElementsAre(S("100  \u2014  Accounting Driven"), Num(7), Num(-2.5), Num(0)));
  EXPECT_THAT(summary.row(4).cells,
              ElementsAre(S("-1  \u2014  Lost Customer, Voluntary"), Num(0), Num(-9), Num(0)));
  // The net row adds the categories by month: 40 + 7 + 0 = 47 and 0 - 2.5 - 9 = -11.5.
  EXPECT_THAT(summary.row(5).cells, ElementsAre(S("Net MRR Change"), Num(47), Num(-11.5), Num(0)));
  for (const testing::XlsxRow& row : summary.rows) {
    EXPECT_EQ(row.level, 0);
    EXPECT_FALSE(row.hidden);
    EXPECT_EQ(row.bold, std::vector<bool>(4, false));
  }
  // This sheet has no groups, so its outline property reads as the default, unlike the pivot
  // sheets.
  EXPECT_EQ(summary.summary_below, true);
}

TEST(ExportWorkbook, SummaryCountsAContractChangeOfAtLeastOneCent) {
  struct Case {
    std::vector<double> changes;  // reference rows of one contract in 2024-02
    bool listed;
  };
  const std::vector<Case> cases = {
      {{0.01}, true},     {{-0.01}, true},        {{0.0099}, false},
      {{-0.0099}, false}, {{0.005, 0.005}, true},  // summed per contract before the test
  };
  for (const Case& c : cases) {
    Window window;
    // January is all zeros, so February alone decides. The case of two rows of 0.005 reaches 0.01
    // as a contract total, though neither row does so by itself.
    window.p_l_diff = pivot("reference_no.", std::vector<double>(c.changes.size(), 0.0), c.changes);
    window.category_map = {};
    window.category_map.set({"C1", "K1"}, "2024-02", 22);
    const XlsxWorkbook book = export_and_read(window.inputs());
    const std::vector<std::string> names = book.sheet_names();
    // With no amount that counts, the whole sheet is missing, so its name tells whether the change
    // was taken in.
    const bool listed = std::find(names.begin(), names.end(), "MRR_Summary") != names.end();
    EXPECT_EQ(listed, c.listed) << c.changes.front() << " in " << c.changes.size() << " rows";
  }
}

TEST(ExportWorkbook, BacklogRemainingBalanceRunsThroughTheContractsMonths) {
  Window window;
  // Months out of order: the sheet sorts them before the running balance.
  window.backlog_general = backlog({"2024-02", "2024-01"}, {100, 100}, {50, 100});
  const XlsxSheet sheet = export_and_read(window.inputs()).sheet("Backlog_General_PS");
  ASSERT_EQ(sheet.rows.size(), 5u);
  EXPECT_THAT(sheet.row(1).cells,
              ElementsAre(S("customer_name"), S("contract_name"), S("month"), S("scheduled_amount"),
                          S("billed_amount"), S("remaining_balance")));
  EXPECT_THAT(sheet.row(2).cells,
              ElementsAre(S("Acme"), Blank, Blank, Num(200), Num(150), Num(50)));
  EXPECT_THAT(sheet.row(3).cells,
              ElementsAre(Blank, S("Rollout"), Blank, Num(200), Num(150), Num(50)));
  // The balance is the contract's scheduled total less what was billed so far: 200 - 100 = 100 in
  // January, then 200 - 150 = 50 in February. Taken in input order, February would come first and
  // show 150.
  EXPECT_THAT(sheet.row(4).cells,
              ElementsAre(Blank, Blank, S("2024-01"), Num(100), Num(100), Num(100)));
  EXPECT_THAT(sheet.row(5).cells,
              ElementsAre(Blank, Blank, S("2024-02"), Num(100), Num(50), Num(50)));
  EXPECT_EQ(sheet.row(5).level, 2);
  EXPECT_TRUE(sheet.row(5).hidden);
}

// A summary row shows the group's outstanding amount, not a sum of running balances.
TEST(BacklogSummary, IsTheScheduledAndBilledSumsAndTheirDifference) {
  const Table group = make_table({{"scheduled_amount", {I(100), R(100.5)}},
                                  {"billed_amount", {I(100), R(50)}},
                                  {"remaining_balance", {R(100), R(50.5)}}});
  // Adding up the balances would give 150.5; the expected value is 200.5 - 150 = 50.5. Integer and
  // real cells are mixed in the input, and the sums come out as reals.
  EXPECT_EQ(_backlog_summary(group, {}),
            (std::map<std::string, Value>{{"scheduled_amount", R(200.5)},
                                          {"billed_amount", R(150)},
                                          {"remaining_balance", R(50.5)}}));
}

TEST(ExportWorkbook, AFileThatCannotBeCreatedIsAnError) {
  const testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "taken.xlsx");
  struct Case {
    std::filesystem::path file;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir.path() / "no_such_folder" / "out.xlsx", "no_such_folder does not exist."},
      {dir.path() / "taken.xlsx", "a folder of that name is in the way."},
  };
  for (const Case& c : cases) {
    std::string failure;
    ::testing::internal::CaptureStderr();
    try {
      export_workbook(Window().inputs(), c.file);
      // A non-fatal failure, so the loop goes on to collect the captured output; GoogleTest allows
      // one stderr capture at a time.
      ADD_FAILURE() << c.file << ": reported success";
    } catch (const ExportError& error) {
      failure = error.what();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Export failed: " + failure + "\n");
    EXPECT_THAT(failure, HasSubstr("Cannot create " + c.file.string() + ": "));
    EXPECT_THAT(failure, HasSubstr(c.reason));
  }
  // The failed export neither creates the missing folder nor removes the folder that was in the
  // way.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no_such_folder"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.xlsx"));
}

// A failure after the workbook was begun (the window never loaded its ledger; a text too long
// for a cell in the last sheet) leaves no file behind, and says so on standard error.
TEST(ExportWorkbook, AFailedExportRemovesTheFileItCreated) {
  const testing::TempDir dir;
  Window too_long;
  too_long.backlog_recurring = backlog({"2024-01"}, {5}, {5});
  // Excel allows 32,767 characters in a cell, so 40,000 fail while the sheet is written, after the
  // earlier sheets.
  too_long.backlog_recurring.set_column("customer_name", {T(std::string(40000, 'x'))});
  struct Case {
    std::string name;
    ExportInputs inputs;
    std::string failure;
  };
  for (const Case& c : {Case{"failed start", ExportInputs{}, "never loaded"},
                        Case{"failing sheet", too_long.inputs(), "sheet 'Backlog_Recurring_PS'"}}) {
    SCOPED_TRACE(c.name);
    const auto file = dir.path() / (c.name + ".xlsx");
    ::testing::internal::CaptureStderr();
    try {
      export_workbook(c.inputs, file);
      ADD_FAILURE() << "reported success";
    } catch (const ExportError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.failure));
    }
    std::string said = ::testing::internal::GetCapturedStderr();
    // Checked as fatal because the next line removes the last character, which must be the line
    // end, and a string must not be empty for that.
    ASSERT_TRUE(said.ends_with('\n')) << said;
    said.pop_back();
    EXPECT_TRUE(testing::says_unfinished_removed(said, file, c.failure)) << said;
    EXPECT_FALSE(std::filesystem::exists(file));
    // The text after the message's last space is taken as a path, and nothing may be left there
    // either.
    EXPECT_FALSE(std::filesystem::exists(said.substr(said.rfind(' ') + 1)));
  }
}

TEST(ExportWorkbook, AFailedExportNeverRemovesAFileThatWasThereBefore) {
  const testing::TempDir dir;
  const auto file = dir.path() / "there_before.xlsx";
  dir.write("there_before.xlsx", "not ours");
  ::testing::internal::CaptureStderr();
  // Empty inputs would fail too, as "never loaded", but the message expected below is about the
  // existing file, so that check comes first.
  EXPECT_THROW(export_workbook(ExportInputs{}, file), ExportError);
  EXPECT_EQ(
      ::testing::internal::GetCapturedStderr(),
      "Export failed: Cannot create " + file.string() + ": a file of that name is in the way.\n");
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(ExportFileName, StampsTheLocalTimeAndNeverReusesAName) {
  const testing::TempDir dir;
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so these fields mean 31 January 2025,
  // 14:25:01.
  time.tm_year = 2025 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 31;
  time.tm_hour = 14;
  time.tm_min = 25;
  time.tm_sec = 1;
  const auto first = export_file_name(dir.path(), time);
  EXPECT_EQ(first, dir.path() / "MRR_Export_20250131_142501.xlsx");

  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next name is asked for.
  std::ofstream(first).put('x');
  EXPECT_EQ(export_file_name(dir.path(), time), dir.path() / "MRR_Export_20250131_142501_2.xlsx");
  // A folder blocks a name just as a file does, so the suffix moves on from _2 to _3.
  std::filesystem::create_directory(dir.path() / "MRR_Export_20250131_142501_2.xlsx");
  EXPECT_EQ(export_file_name(dir.path(), time), dir.path() / "MRR_Export_20250131_142501_3.xlsx");

  // A new time gives an unused stamp, hence no suffix, and the hour 9 is padded to 09.
  time.tm_hour = 9;
  EXPECT_EQ(export_file_name(dir.path(), time), dir.path() / "MRR_Export_20250131_092501.xlsx");
}

}  // namespace
}  // namespace corvanta
