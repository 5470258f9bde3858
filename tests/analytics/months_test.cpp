/*
 * Pins how dates become year-month labels, how spelled amounts become numbers, and how column
 * names are recognised. Labels are made for a whole column at once, and its first filled value
 * picks the date layout, so one test feeds single dates and two feed mixed columns. Unreadable
 * input does not throw in these cases: a date gives a null label and an amount counts as zero.
 */
#include "analytics/months.h"

#include <gtest/gtest.h>

#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

std::string month_of(const Value& date) {
  const Cells months = month_labels({date});
  return months[0].is_null() ? "<none>" : std::string(months[0].as_text());
}

TEST(MonthLabels, ReadsEachLayoutOnItsOwn) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"2024-01-15", "2024-01"},
      {"2024-01-15 10:30:00", "2024-01"},
      {"2024-01-15T10:30:00", "2024-01"},
      {"2024-01-15 10:30", "2024-01"},
      {"2024-01-15 10:30:00.250", "2024-01"},
      {"  2024-12-31  ", "2024-12"},
      {"2024/01/15", "2024-01"},
      {"01/15/2024", "2024-01"},
      {"1/5/2024", "2024-01"},
      {"12/31/2023 23:59:59", "2023-12"},
      {"2024-02-29", "2024-02"},  // leap year
      {"2023-02-29", "<none>"},
      {"1900-02-29", "<none>"},
      {"2000-02-29", "2000-02"},
      {"2024-13-01", "<none>"},
      {"2024-00-10", "<none>"},
      {"2024-04-31", "<none>"},
      {"2024-01-00", "<none>"},
      {"15/01/2024", "<none>"},  // day first is not a US date
      {"2024-01-15 25:00:00", "<none>"},
      {"2024-01-15x", "<none>"},
      {"2024-01", "2024-01"},
      {"2024-1", "2024-01"},
      {"2026-1-5", "2026-01"},
      {"2026-01-5 08:00", "2026-01"},
      {"2026-01-01T00:00:00Z", "2026-01"},
      {"2026-01-01T00:00:00.000+02:00", "2026-01"},
      {"2025-12-31T23:30:00-0500", "2025-12"},  // the month as written, not moved by the zone
      {"2026-01-01T00:30+01:00", "2026-01"},
      {"2026-01-01 00:00:00Z", "2026-01"},
      {"2026-01-01Z", "<none>"},
      {"2026-01-01T00:00:00+24:00", "<none>"},
      {"2026-01-01T00:00:00+02:60", "<none>"},
      {"2026-01-01T00:00:00+2", "<none>"},
      {"2026-01-01T00:00:00 +02:00", "<none>"},
      {"2024/01/15T10:30Z", "<none>"},
      {"01/15/2024 10:30Z", "<none>"},
      {"2024-13", "<none>"},
      {"2024-123", "<none>"},
      {"2024-01-", "<none>"},
      {"2024--01", "<none>"},
      {"Jan 15 2024", "<none>"},
      {"", "<none>"},
      {"   ", "<none>"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(month_of(T(text)), expected) << "date '" << text << "'";
  }
  EXPECT_EQ(month_of(N), "<none>");
  // An integer is not taken for a date, even when its digits would spell one.
  EXPECT_EQ(month_of(I(20240115)), "<none>");
}

TEST(MonthLabels, FirstValuePicksTheLayoutForTheColumn) {
  // The null and the empty text in front do not count as the first value; the ISO date after them
  // does. The slashed dates are valid alone, yet give null here.
  const Cells months =
      month_labels({N, T(""), T("2024-01-15"), T("2024-02-03"), T("03/02/2024"), T("2024/03/01")});
  EXPECT_EQ(months, (Cells{N, N, T("2024-01"), T("2024-02"), N, N}));

  const Cells us = month_labels({T("3/2/2024"), T("12/31/2024"), T("2024-01-15")});
  EXPECT_EQ(us, (Cells{T("2024-03"), T("2024-12"), N}));

  // Every ISO form is one layout: timestamps, unpadded dates and year-month alone mix freely.
  const Cells iso = month_labels({T("2026-01-01T00:00:00Z"), T("2026-2-5"), T("2026-03"),
                                  T("2026-04-01 10:00"), T("04/02/2026")});
  EXPECT_EQ(iso, (Cells{T("2026-01"), T("2026-02"), T("2026-03"), T("2026-04"), N}));
}

TEST(MonthLabels, UnrecognisedFirstValueReadsEachValueByItself) {
  // "soon" fits no layout, so none is fixed for the column, and an ISO date and a US date are both
  // read.
  const Cells months = month_labels({T("soon"), T("2024-01-15"), T("03/02/2024"), I(5)});
  EXPECT_EQ(months, (Cells{N, T("2024-01"), T("2024-03"), N}));
}

TEST(ParseAmounts, SpellingsOfNumbers) {
  // Commas must part groups of exactly three digits, so "1,234.56" is read but "1,23" and
  // "12,3456" are not. "1e999" is too large for a double and gives zero, not infinity.
  const std::vector<std::pair<std::string, double>> cases{
      {"12", 12.0},
      {" -3.5 ", -3.5},
      {"+7", 7.0},
      {"1,234.56", 1234.56},
      {"-1,234,567", -1234567.0},
      {"1e3", 1000.0},
      {"2.5E-2", 0.025},
      {".5", 0.5},
      {"5.", 5.0},
      {"1,23", 0.0},
      {"12,3456", 0.0},
      {",123", 0.0},
      {"1,,234", 0.0},
      {"1.2.3", 0.0},
      {"nan", 0.0},
      {"NaN", 0.0},
      {"inf", 0.0},
      {"-Infinity", 0.0},
      {"1e999", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"12abc", 0.0},
      {"$12", 0.0},
      {"1e", 0.0},
      {"-", 0.0},
      {".", 0.0},
  };
  Cells values;
  for (const auto& entry : cases) values.push_back(T(entry.first));
  const std::vector<double> amounts = parse_amounts(values);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_DOUBLE_EQ(amounts[i], cases[i].second) << "amount '" << cases[i].first << "'";
  }
}

TEST(ParseAmounts, NumbersStayAndOtherValuesCountZero) {
  // NaN and infinity have to become zero, since one of them would spoil each sum it is added to.
  const std::vector<double> amounts =
      parse_amounts({I(-40), R(2.25), N, R(std::numeric_limits<double>::quiet_NaN()),
                     R(std::numeric_limits<double>::infinity())});
  EXPECT_EQ(amounts, (std::vector<double>{-40.0, 2.25, 0.0, 0.0, 0.0}));
}

TEST(MonthColumnsAndReference, NamesDecide) {
  EXPECT_TRUE(is_month_column("2024-01"));
  EXPECT_FALSE(is_month_column("customer_id"));
  // The dotted spelling wins when both are present; a table with neither still gets the undotted
  // name.
  EXPECT_EQ(reference_column(make_table({{"reference_no.", {}}, {"reference_no", {}}})),
            "reference_no.");
  EXPECT_EQ(reference_column(make_table({{"reference_no", {}}})), "reference_no");
  EXPECT_EQ(reference_column(Table{}), "reference_no");
}

}  // namespace
}  // namespace corvanta
