/*
 * Small in-memory tables go through write_grouped_sheet into an xlsx file in a temporary
 * directory, and the checks run on what is read back from that file. write_and_read does this
 * round trip for a single sheet; tests that need the whole workbook or an error drive the workbook
 * themselves. The workbook must be closed before its file is read. Grouped sheets are expected as
 * a header, then customer rows at level 0, contracts at level 1 and detail rows at level 2.
 */
#include "export/grouped_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/table_builders.h"
#include "export/workbook.h"
#include "export/workbook_reader.h"
#include "support/temp_dir.h"

namespace corvanta {
namespace {

using testing::Blank;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::I;
using testing::make_table;
using testing::N;
using testing::Num;
using testing::R;
using testing::S;
using testing::T;
using testing::XlsxCell;
using testing::XlsxSheet;

// The table is a pointer because null is one of the tested inputs. The sheet is returned by value,
// copied while the temporary workbook that sheet() refers into still exists.
XlsxSheet write_and_read(const Table* df, const SummaryFn& summary_fn = {}) {
  const testing::TempDir dir;
  const auto file = dir.path() / "grouped.xlsx";
  Workbook workbook(file);
  write_grouped_sheet(workbook, "Grouped", df, summary_fn);
  workbook.close();
  return testing::read_workbook(file).sheet("Grouped");
}

// Contract lines of two customers; Beta's two contracts and its month 2 sum to 0.
Table two_customers() {
  // Input order differs from the expected sheet order: alpha stands before Beta, and the K2 row
  // splits the two K1 rows. Contract names sort against their ids, since Lic is K2 and Svc is K1.
  return make_table({
      {"customer_id", {T("C2"), T("C1"), T("C1"), T("C1")}},
      {"customer_name", {T("alpha"), T("Beta"), T("Beta"), T("Beta")}},
      {"contract_id", {T("K3"), T("K1"), T("K2"), T("K1")}},
      {"contract_name", {T("Gamma"), T("Svc"), T("Lic"), T("Svc")}},
      {"line_number", {I(7), I(1), I(2), I(3)}},
      {"2024-01", {I(5), R(100.0), R(10.0), R(1.5)}},
      {"2024-02", {I(0), I(-40), I(40), I(0)}},
  });
}

// Starts at index 1 because the header row has level 0 too and would pass for a customer.
std::vector<std::string> customer_names(const XlsxSheet& sheet) {
  std::vector<std::string> out;
  for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
    if (sheet.rows[r].level == 0) out.push_back(sheet.rows[r].cells.at(0).text);
  }
  return out;
}

TEST(GroupedSheet, WritesCustomerContractAndDetailRowsCollapsed) {
  const Table df = two_customers();
  const XlsxSheet sheet = write_and_read(&df);

  EXPECT_EQ(sheet.summary_below, false);
  // One header, two customers, three contracts and four detail rows make 10. The assert stops the
  // test before row() is asked for rows that are not there.
  ASSERT_EQ(sheet.rows.size(), 10u);
  // The two id columns take part in the grouping but are not written, so seven input columns
  // become five.
  EXPECT_THAT(sheet.row(1).cells, ElementsAre(S("customer_name"), S("contract_name"),
                                              S("line_number"), S("2024-01"), S("2024-02")));
  // Parents carry the sums of their detail rows: Svc has 100 + 1.5 = 101.5, and with Lic's 10 Beta
  // reaches 111.5. Beta's second month is -40 + 40 + 0 and has to appear as the number 0, not as a
  // blank.
  const std::vector<std::vector<XlsxCell>> expected = {
      {S("Beta"), Blank, Blank, Num(111.5), Num(0)}, {Blank, S("Lic"), Blank, Num(10), Num(40)},
      {Blank, Blank, Num(2), Num(10), Num(40)},      {Blank, S("Svc"), Blank, Num(101.5), Num(-40)},
      {Blank, Blank, Num(1), Num(100), Num(-40)},    {Blank, Blank, Num(3), Num(1.5), Num(0)},
      {S("alpha"), Blank, Blank, Num(5), Num(0)},    {Blank, S("Gamma"), Blank, Num(5), Num(0)},
      {Blank, Blank, Num(7), Num(5), Num(0)},
  };
  const std::vector<int> levels = {0, 1, 2, 1, 2, 2, 0, 1, 2};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const testing::XlsxRow& row = sheet.row(i + 2);
    SCOPED_TRACE("sheet row " + std::to_string(i + 2));
    EXPECT_EQ(row.cells, expected[i]);
    EXPECT_EQ(row.level, levels[i]);
    EXPECT_EQ(row.hidden, levels[i] > 0);
    // Customer rows are bold on every cell, the blank ones included; nothing else is.
    EXPECT_EQ(row.bold, std::vector<bool>(5, levels[i] == 0));
  }
  EXPECT_EQ(sheet.row(1).bold, std::vector<bool>(5, false));
  EXPECT_FALSE(sheet.row(1).hidden);
}

// By character code B is 66 and a is 97, so Zeta precedes alpha. The id must be part of the group
// key, or the two customers called Same would merge into one row.
TEST(GroupedSheet, SortsNamesByCharacterCodeAndKeepsSameNamedGroupsApart) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> ids;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"alpha", "Beta"}, {"1", "2"}, {"Beta", "alpha"}},
      {{"b", "B"}, {"1", "2"}, {"B", "b"}},
      {{"Zeta", "alpha", "Acme"}, {"1", "2", "3"}, {"Acme", "Zeta", "alpha"}},
      // One name, two ids: two customer groups, in the order of their first rows.
      {{"Same", "Other", "Same"}, {"9", "5", "1"}, {"Other", "Same", "Same"}},
  };
  for (const Case& c : cases) {
    Cells ids, names, contracts, details, values;
    // names and ids run in parallel and must have equal length. Each customer group here holds one
    // contract with one detail row.
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      ids.push_back(T(c.ids[i]));
      names.push_back(T(c.names[i]));
      contracts.push_back(T("K"));
      details.push_back(I(static_cast<std::int64_t>(i)));
      values.push_back(I(1));
    }
    const Table df = make_table({{"customer_id", ids},
                                 {"customer_name", names},
                                 {"contract_id", contracts},
                                 {"contract_name", contracts},
                                 {"line_number", details},
                                 {"2024-01", values}});
    EXPECT_EQ(customer_names(write_and_read(&df)), c.expected) << c.names.front();
  }
}

TEST(GroupedSheet, SameNamedContractsOfOneCustomerStaySeparate) {
  const Table df = make_table({
      {"customer_id", {T("C"), T("C"), T("C")}},
      {"customer_name", {T("Acme"), T("Acme"), T("Acme")}},
      {"contract_id", {T("K1"), T("K2"), T("K1")}},
      {"contract_name", {T("Support"), T("Support"), T("Support")}},
      {"line_number", {I(1), I(2), I(3)}},
      {"2024-01", {I(10), I(20), I(30)}},
  });
  const XlsxSheet sheet = write_and_read(&df);
  EXPECT_THAT(sheet.column_below_header(2),
              ElementsAre(Blank, Blank, Num(1), Num(3), Blank, Num(2)));
  EXPECT_THAT(sheet.column_below_header(3),
              ElementsAre(Num(60), Num(40), Num(10), Num(30), Num(20), Num(20)));
}

TEST(GroupedSheet, AbsentAndEmptyTables) {
  // A null table still adds its sheet, only without rows: sheet() throws for a name the workbook
  // lacks, so getting past this line already proves the sheet exists.
  const XlsxSheet absent = write_and_read(nullptr);
  EXPECT_TRUE(absent.rows.empty());

  // No rows: a header of every column, ids and months included, and no outline.
  const Table empty = two_customers().without_rows();
  const XlsxSheet header_only = write_and_read(&empty);
  ASSERT_EQ(header_only.rows.size(), 1u);
  EXPECT_THAT(header_only.row(1).cells,
              ElementsAre(S("customer_id"), S("customer_name"), S("contract_id"),
                          S("contract_name"), S("line_number"), S("2024-01"), S("2024-02")));
  // True is what a sheet reports when it sets no outline property; a grouped sheet reports false.
  EXPECT_EQ(header_only.summary_below, true);
}

// With no month columns, dropping the two ids from the five key columns leaves three. The fifth
// may hold text, which is written as it is.
TEST(GroupedSheet, KeyColumnsOnlyGiveThreeColumnsOfNames) {
  const Table df = make_table({{"customer_id", {T("C")}},
                               {"customer_name", {T("Acme")}},
                               {"contract_id", {T("K")}},
                               {"contract_name", {T("Main")}},
                               {"line_number", {T("Missing Info")}}});
  const XlsxSheet sheet = write_and_read(&df);
  ASSERT_EQ(sheet.rows.size(), 4u);
  EXPECT_THAT(sheet.row(2).cells, ElementsAre(S("Acme"), Blank, Blank));
  EXPECT_THAT(sheet.row(2).bold, ElementsAre(true, true, true));
  EXPECT_THAT(sheet.row(3).cells, ElementsAre(Blank, S("Main"), Blank));
  EXPECT_THAT(sheet.row(4).cells, ElementsAre(Blank, Blank, S("Missing Info")));
}

TEST(GroupedSheet, SummaryFunctionKeysOutsideTheValueColumnsAreIgnored) {
  const Table df = two_customers();
  // The callback gets the rows of one group with all seven input columns, ids included. It returns
  // the row count, so Beta's three lines give 3 and Lic's one line gives 1.
  const SummaryFn summary = [](const Table& group, const std::vector<std::string>& vcols) {
    EXPECT_EQ(vcols, (std::vector<std::string>{"2024-01", "2024-02"}));
    EXPECT_EQ(group.cols(), 7u);
    return std::map<std::string, Value>{{"2024-01", I(static_cast<std::int64_t>(group.rows()))},
                                        {"extra", T("not written")},
                                        {"customer_name", T("not written")}};
  };
  const XlsxSheet sheet = write_and_read(&df, summary);
  EXPECT_EQ(sheet.row(1).cells.size(), 5u);
  // The map has no entry for 2024-02, which leaves that cell blank instead of 0. Its customer_name
  // entry must not replace Beta either.
  EXPECT_THAT(sheet.row(2).cells, ElementsAre(S("Beta"), Blank, Blank, Num(3), Blank));
  EXPECT_THAT(sheet.row(2).bold, ElementsAre(true, true, true, true, true));
  EXPECT_THAT(sheet.row(3).cells, ElementsAre(Blank, S("Lic"), Blank, Num(1), Blank));
  // Detail rows keep their own values.
  EXPECT_THAT(sheet.row(4).cells, ElementsAre(Blank, Blank, Num(2), Num(10), Num(40)));
}

TEST(GroupedSheet, DefaultSummaryGivenExplicitlyWritesTheSameSheet) {
  const Table df = two_customers();
  const XlsxSheet implicit = write_and_read(&df);
  const XlsxSheet explicit_default = write_and_read(&df, _default_summary);
  ASSERT_EQ(implicit.rows.size(), explicit_default.rows.size());
  for (std::size_t r = 1; r <= implicit.rows.size(); ++r) {
    EXPECT_EQ(implicit.row(r).cells, explicit_default.row(r).cells) << "sheet row " << r;
  }
}

// Spreadsheet programs can take a text beginning with =, +, - or @ for a formula. The round trip
// is spelled out here because the formula count belongs to the whole workbook, which
// write_and_read does not return.
TEST(GroupedSheet, TextsThatLookLikeFormulasStayTexts) {
  const Table df = make_table({{"customer_id", {T("=1"), T("=1")}},
                               {"customer_name", {T("=SUM(A1:A9)"), T("=SUM(A1:A9)")}},
                               {"contract_id", {T("+1"), T("@x")}},
                               {"contract_name", {T("+1"), T("@cmd")}},
                               {"reference_no.", {T("-2"), T("=HYPERLINK(\"x\")")}},
                               {"2024-01", {I(1), I(2)}}});
  const testing::TempDir dir;
  const auto file = dir.path() / "texts.xlsx";
  Workbook workbook(file);
  write_grouped_sheet(workbook, "Texts", &df);
  workbook.close();
  const testing::XlsxWorkbook book = testing::read_workbook(file);
  EXPECT_EQ(book.formulas, 0);
  const XlsxSheet& sheet = book.sheet("Texts");
  EXPECT_EQ(sheet.row(2).cells.at(0), S("=SUM(A1:A9)"));
  EXPECT_THAT(sheet.column_below_header(1), ElementsAre(Blank, S("+1"), Blank, S("@cmd"), Blank));
  EXPECT_THAT(sheet.column_below_header(2),
              ElementsAre(Blank, Blank, S("-2"), Blank, S("=HYPERLINK(\"x\")")));
}

TEST(GroupedSheet, NullKeysFormTheirOwnGroupInsteadOfBeingDropped) {
  const Table df = make_table({{"customer_id", {N, T("C")}},
                               {"customer_name", {N, T("Acme")}},
                               {"contract_id", {T("K"), T("K")}},
                               {"contract_name", {T("Main"), T("Main")}},
                               {"line_number", {I(1), I(2)}},
                               {"2024-01", {I(5), I(7)}}});
  const XlsxSheet sheet = write_and_read(&df);
  // A blank here could be a nameless customer or a contract row. The amounts checked next show
  // that the null group is present, with its 5 on three rows after Acme's 7.
  EXPECT_THAT(sheet.column_below_header(0),
              ElementsAre(S("Acme"), Blank, Blank, Blank, Blank, Blank));
  EXPECT_THAT(sheet.column_below_header(3),
              ElementsAre(Num(7), Num(7), Num(7), Num(5), Num(5), Num(5)));
}

// A worksheet number is a double, and Excel keeps 15 significant digits of it. The 19-digit
// reference is therefore expected as text, while the 15-digit amount still fits as a number.
TEST(GroupedSheet, LongIntegersKeepEveryDigit) {
  const Table df = make_table({{"customer_id", {T("C")}},
                               {"customer_name", {T("Acme")}},
                               {"contract_id", {T("K")}},
                               {"contract_name", {T("Main")}},
                               {"reference_no.", {I(1234567890123456789)}},
                               {"2024-01", {I(999'999'999'999'999)}}});
  const XlsxSheet sheet = write_and_read(&df);
  EXPECT_THAT(sheet.row(4).cells,
              ElementsAre(Blank, Blank, S("1234567890123456789"), Num(999'999'999'999'999)));
}

TEST(GroupedSheet, FailsClearlyOnWhatAWorksheetCannotHold) {
  struct Case {
    std::string what;
    Table df;
    std::string message;
  };
  const auto one_row = [](const Value& name, const Value& amount) {
    return make_table({{"customer_id", {T("C")}},
                       {"customer_name", {name}},
                       {"contract_id", {T("K")}},
                       {"contract_name", {T("Main")}},
                       {"line_number", {I(1)}},
                       {"2024-01", {amount}}});
  };
  // 32768 characters is one more than the limit of 32,767. The customer name lands in A2, the
  // first row below the header, which is why the message names that cell.
  const std::vector<Case> cases = {
      {"text too long", one_row(T(std::string(32768, 'x')), I(1)),
       "The text for cell A2 of sheet 'Grouped' is longer than the 32,767 characters"},
      {"not a number", one_row(T("Acme"), R(std::numeric_limits<double>::quiet_NaN())),
       "of sheet 'Grouped' holds a value that is not a finite number"},
      {"text in a value column", one_row(T("Acme"), T("12x")),
       "The column '2024-01' holds the text '12x' where a number belongs."},
      {"fewer than five columns",
       make_table({{"customer_id", {T("C")}}, {"customer_name", {T("Acme")}}}),
       "Sheet 'Grouped' cannot be grouped: its table has 2 columns"},
  };
  for (const Case& c : cases) {
    const testing::TempDir dir;
    Workbook workbook(dir.path() / "limits.xlsx");
    // The exception is caught by hand so that its message can be checked. Execution gets to
    // ADD_FAILURE only if nothing was thrown.
    try {
      write_grouped_sheet(workbook, "Grouped", &c.df);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ExportError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
    }
  }
}

// The column check has to come before the sheet is added: after the error the workbook must still
// close into a file that lists First alone.
TEST(GroupedSheet, TooFewColumnsAddsNoSheet) {
  const testing::TempDir dir;
  const auto file = dir.path() / "few.xlsx";
  const Table df = make_table({{"customer_id", {T("C")}}, {"customer_name", {T("Acme")}}});
  Workbook workbook(file);
  write_grouped_sheet(workbook, "First", nullptr);
  EXPECT_THROW(write_grouped_sheet(workbook, "Second", &df), ExportError);
  workbook.close();
  EXPECT_EQ(testing::read_workbook(file).sheet_names(), std::vector<std::string>{"First"});
}

}  // namespace
}  // namespace corvanta
