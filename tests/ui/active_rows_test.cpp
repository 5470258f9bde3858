/*
 * Checks the filter that drops pivot rows with too little activity in the requested months and
 * cuts the columns down to those months. Activity is the sum of the amounts' sizes, or the largest
 * single size when the table holds differences, and it must be more than 0.01. The filter is
 * tested first as one call that returns a table. Its column and row numbers are then taken
 * separately and must lead to the same table.
 */
#include "ui/active_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvanta {
namespace {

// A pivot with one key column and the given month columns, one row per entry of `rows`.
Table pivot(const std::vector<std::string>& months, const std::vector<std::vector<double>>& rows) {
  // `rows[r][m]` is the amount of row r in month m, so each row needs a value for every month.
  // Keys are R0, R1 and so on, which lets a test name the rows that were kept.
  Table table;
  Cells keys;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string key = "R";
    key += std::to_string(r);
    keys.push_back(Value::text(key));
  }
  table.add_column("customer_id", keys);
  for (std::size_t m = 0; m < months.size(); ++m) {
    Cells cells;
    for (const std::vector<double>& row : rows) cells.push_back(Value::real(row[m]));
    table.add_column(months[m], cells);
  }
  return table;
}

// Reads the keys back in table order, to show which rows are left and in what order.
std::vector<std::string> keys_of(const Table& table) {
  std::vector<std::string> keys;
  for (const Value& v : table.column("customer_id")) keys.emplace_back(v.as_text());
  return keys;
}

TEST(ActiveRows, ActivityMustExceedOneCent) {
  struct Case {
    const char* name;
    std::vector<double> values;  // in 2024-01 and 2024-02
    // Picks the measure: false adds up the sizes, true takes the largest one. For -0.006 and 0.006
    // the sum is 0.012, so the row stays, while the largest is 0.006, so it goes.
    bool is_diff;
    bool kept;
  };
  const Case cases[] = {
      {"exactly 0.01 is dropped", {0.01, 0.0}, false, false},
      {"0.011 stays", {0.0, 0.011}, false, true},
      {"negative amounts count by size", {-0.02, 0.0}, false, true},
      {"sum of sizes keeps small opposite amounts", {-0.006, 0.006}, false, true},
      {"largest change of the same amounts is too small", {-0.006, 0.006}, true, false},
      {"largest change above the threshold stays", {0.0, -0.02}, true, true},
      {"all zero is dropped", {0.0, 0.0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Table df = pivot({"2024-01", "2024-02"}, {c.values});
    // The table has a single row, so the row count alone tells whether it was kept.
    EXPECT_EQ(keep_active_rows(df, {"2024-01", "2024-02"}, c.is_diff).rows(), c.kept ? 1U : 0U);
  }
}

TEST(ActiveRows, OnlyRequestedMonthsCountAndAreKept) {
  // R0 is active only outside the requested months; R1 inside them.
  const Table df = pivot({"2024-01", "2024-02", "2024-03"}, {{5.0, 0.0, 0.0}, {0.0, 0.0, 7.0}});
  // The request is out of calendar order and names a month the table does not have. R0 has its 5.0
  // in 2024-01, which is not requested, so it must go.
  const Table out = keep_active_rows(df, {"2024-03", "2023-12", "2024-02"}, false);
  EXPECT_EQ(out.names(), (std::vector<std::string>{"customer_id", "2024-03", "2024-02"}))
      << "absent months are skipped; present ones follow the requested order";
  EXPECT_EQ(keys_of(out), std::vector<std::string>{"R1"});
  // Column 0 is the key, so column 1 is 2024-03, the first month requested.
  EXPECT_EQ(out.at(0, 1).as_real(), 7.0);
}

TEST(ActiveRows, TablesWithoutRowsColumnsOrRequestedMonths) {
  const Table with_rows = pivot({"2024-01", "2024-02"}, {{5.0, 1.0}});
  // With none of the requested months present no row can be active, yet the columns are not cut
  // down.
  const Table none_requested = keep_active_rows(with_rows, {"2025-01"}, false);
  EXPECT_EQ(none_requested.rows(), 0U);
  EXPECT_EQ(none_requested.names(), with_rows.names()) << "all columns kept";

  const Table no_rows = with_rows.without_rows();
  EXPECT_EQ(keep_active_rows(no_rows, {"2024-01"}, false).names(), no_rows.names())
      << "unrequested month columns stay on a table without rows";

  // A table without even a key column must pass through without an error.
  EXPECT_EQ(keep_active_rows(Table{}, {"2024-01"}, true).cols(), 0U);
}

TEST(ActiveRows, ColumnsAndRowsByNumberGiveWhatTheFilterKeeps) {
  // The export takes the filter's cut as column and row numbers instead of a copy.
  const Table df = pivot({"2024-01", "2024-02", "2024-03"},
                         {{5.0, 0.0, 0.0}, {0.0, 0.0, 7.0}, {0.0, -0.02, 0.0}});
  // A reordered request with an absent month, a single month, only an absent month, and no month
  // at all.
  const std::vector<std::vector<MonthLabel>> requests = {
      {"2024-03", "2023-12", "2024-02"}, {"2024-01"}, {"2025-01"}, {}};
  for (const Table& table : {df, df.without_rows(), Table{}}) {
    for (const std::vector<MonthLabel>& months : requests) {
      // Both number lists are worked out on the full table. Selecting columns leaves the rows
      // where they are, so the row numbers still fit when `take_rows` uses them.
      const Table by_number = table.select_columns(active_columns(table, months))
                                  .take_rows(active_rows(table, months, false));
      EXPECT_EQ(by_number, keep_active_rows(table, months, false))
          << table.rows() << " rows, " << months.size() << " months requested";
    }
  }
}

}  // namespace
}  // namespace corvanta
