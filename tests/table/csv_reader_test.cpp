/*
 * Tests the CSV reader on small texts and on files: how cells get their types, how headers and
 * rows are shaped, and how faults are reported. Texts go through parse_csv under the name in.csv,
 * which is why that name opens the expected messages; files go through read_csv in a temporary
 * folder. Types are settled per column, so many checks place a telling cell in one row and look at
 * its neighbour in another.
 */
#include "table/csv_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace corvanta {
namespace {

using ::testing::HasSubstr;

// Leaves the piece count to parse_csv's default; tests that depend on it call parse_csv
// themselves.
Table parse(std::string_view text) { return parse_csv(text, "in.csv"); }

// Gives the failure's message, or "no error" when the text is read, so a missing failure shows up
// as a readable mismatch. Exceptions other than CsvError pass through and fail the test.
std::string error_of(std::string_view text) {
  try {
    (void)parse(text);
  } catch (const CsvError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ReadCsv, InfersOneTypePerColumnFromAllCells) {
  const Table t = parse(
      "id,amount,flag,name,code\n"
      "1,10,true,Birch,007\n"
      "2,2.5,FALSE,Oak,8\n");
  EXPECT_EQ(t.at(0, 0), Value::integer(1));
  EXPECT_EQ(t.at(0, 1), Value::real(10.0));  // one real makes the column real
  EXPECT_EQ(t.at(1, 1), Value::real(2.5));
  // Spelling in capitals still counts as a boolean, so true and FALSE share one boolean column.
  EXPECT_EQ(t.at(1, 2), Value::boolean(false));
  EXPECT_EQ(t.at(0, 3), Value::text("Birch"));
  EXPECT_EQ(t.at(0, 4), Value::text("007"));  // leading zeros keep the column text
  EXPECT_EQ(t.at(1, 4), Value::text("8"));
}

// An empty cell becomes null without turning its column into reals or text.
TEST(ReadCsv, WholeNumbersWithBlanksStayIntegers) {
  const Table t = parse("contract_id,amount\n5001,1\n,2\n5002,\n");
  EXPECT_EQ(t.at(0, 0), Value::integer(5001));
  EXPECT_TRUE(t.at(1, 0).is_null());
  EXPECT_EQ(t.at(2, 0), Value::integer(5002));
  EXPECT_TRUE(t.at(2, 1).is_null());
}

TEST(ReadCsv, OnlyTheEmptyCellIsNull) {
  const Table t = parse("a,b\nNA,None\n\"\",nan\n");
  EXPECT_EQ(t.at(0, 0), Value::text("NA"));
  EXPECT_EQ(t.at(0, 1), Value::text("None"));
  // Quotes around nothing make no difference: the cell is as null as a bare empty one.
  EXPECT_TRUE(t.at(1, 0).is_null());
  EXPECT_EQ(t.at(1, 1), Value::text("nan"));
}

TEST(ReadCsv, QuotingBomBlankLinesAndShortRows) {
  // The mark before the header must not end up in the first name, both kinds of blank line give no
  // row, and the last row has one field of three, so the other two become null.
  const Table t = parse(
      "\xEF\xBB\xBFname,note,n\r\n"
      "\"Birch, Ltd\",\"two\nlines\",1\r\n"
      "\r\n"
      "\n"
      "\"say \"\"hi\"\"\"\r\n");
  ASSERT_EQ(t.names(), (std::vector<std::string>{"name", "note", "n"}));
  ASSERT_EQ(t.rows(), 2U);
  EXPECT_EQ(t.at(0, 0), Value::text("Birch, Ltd"));
  EXPECT_EQ(t.at(0, 1), Value::text("two\nlines"));
  EXPECT_EQ(t.at(1, 0), Value::text("say \"hi\""));
  EXPECT_TRUE(t.at(1, 1).is_null());
  EXPECT_TRUE(t.at(1, 2).is_null());
}

TEST(ReadCsv, BlanksInsideFieldsAreKept) {
  const Table t = parse("Customer Name ,x\n  Birch ,1\n");
  // Blanks are kept in header names as well, so a lookup has to include the trailing one.
  EXPECT_EQ(t.name(0), "Customer Name ");
  EXPECT_EQ(t.at(0, 0), Value::text("  Birch "));
}

TEST(ReadCsv, HeaderOnlyGivesColumnsWithoutRows) {
  const Table t = parse("a,b,c\n");
  EXPECT_EQ(t.cols(), 3U);
  EXPECT_EQ(t.rows(), 0U);
}

TEST(ReadCsv, DuplicateHeadersAreToldApart) {
  const Table t = parse("a,a,,a\n1,2,3,4\n");
  // The first a keeps its name and later ones count up from .1. The empty header is named by its
  // position counted from 0, and does not disturb the count: the last a is still a.2.
  EXPECT_EQ(t.names(), (std::vector<std::string>{"a", "a.1", "Unnamed: 2", "a.2"}));
}

TEST(ReadCsv, MalformedInputNamesFileAndLine) {
  EXPECT_THAT(error_of("a,b\n1,2\n3,4,5\n"), HasSubstr("in.csv, line 3: more fields"));
  // The line reported is the one where the open field starts, although the text runs on past it to
  // the end.
  EXPECT_THAT(error_of("a,b\n1,2\n\"open,4\n"), HasSubstr("in.csv, line 3: unterminated"));
  EXPECT_THAT(error_of("a,b\n1,2\n\xff\xfe,4\n"), HasSubstr("in.csv, line 3: not valid UTF-8"));
  // An empty text has no line to point at, so the message names the file alone.
  EXPECT_THAT(error_of(""), HasSubstr("in.csv: no header row"));
}

// A quote out of place names the line of the character at fault, counted as the other failures
// count (line breaks inside quoted fields included), whether the file is read whole or in parts.
TEST(ReadCsv, QuotesOutOfPlaceNameTheirLine) {
  // Lines 2 to 307 hold rows, six of them over two lines; the stray quote is on line 308, in the
  // last part of a file read in parts.
  std::string long_file = "a,b,c\n";
  // Every fiftieth row, from i = 0 to i = 250, spans two lines, so 300 rows take 306 lines.
  // Counting rows in place of lines would report 302 for the stray quote, not 308.
  for (int i = 0; i < 300; ++i) long_file += i % 50 == 0 ? "\"x\ny\",1,2\n" : "1,2,3\n";
  long_file += "C1,Ac\"me,K1\n1,2,3\n";
  const std::string stray = ": a quote inside an unquoted field";
  const std::string after = ": text after the closing quote of a quoted field";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"first field", "a,b,c\n1,2,3\nAc\"me,K1,x\n", "in.csv, line 3" + stray},
      {"middle field", "a,b,c\n1,2,3\nC1,Ac\"me,K1\n", "in.csv, line 3" + stray},
      {"last field", "a,b,c\n1,2,3\nC1,K1,Ac\"me\r\n", "in.csv, line 3" + stray},
      {"header", "a,b\"c\n1,2\n", "in.csv, line 1" + stray},
      {"after a field over lines", "a,b,c\n1,\"two\nlines\",3\nC1,Ac\"me,K1\n",
       "in.csv, line 4" + stray},
      {"a later part of the file", long_file, "in.csv, line 308" + stray},
      {"text after a closing quote", "a,b\n1,2\n\"Acme\"x,1\n", "in.csv, line 3" + after},
      {"blank after a closing quote", "a,b\n\"Acme\" ,1\n", "in.csv, line 2" + after},
      {"closing quote inside a field over lines", "a,b,c\n1,\"two\nli\"nes\",3\n",
       "in.csv, line 3" + after},
  };
  for (const Case& c : cases) {
    // One piece and four must give the same message, so a line number counted from the start of a
    // piece would show up here.
    for (const std::size_t pieces : {1U, 4U}) {
      try {
        (void)parse_csv(c.text, "in.csv", pieces);
        // Reached when no exception came; without it, a faulty text that was read would pass
        // unnoticed.
        ADD_FAILURE() << c.what << " was read";
      } catch (const CsvError& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.what << ", " << pieces << " parts";
      }
    }
  }
}

TEST(ReadCsv, NumberSpellings) {
  // A leading plus and a missing digit before the point are accepted, and an exponent makes the
  // number real: 1e3 is 1000.0, not an integer.
  const Table t = parse("a,b,c,d\n-3,1e3,0.5,+7\n0,.25,-0.0,12\n");
  EXPECT_EQ(t.at(0, 0), Value::integer(-3));
  EXPECT_EQ(t.at(1, 0), Value::integer(0));
  EXPECT_EQ(t.at(0, 1), Value::real(1000.0));
  EXPECT_EQ(t.at(1, 1), Value::real(0.25));
  EXPECT_EQ(t.at(0, 3), Value::integer(7));
  const Table texts = parse("a,b,c\ninf,1.2.3,99999999999999999999\n");
  EXPECT_EQ(texts.at(0, 0), Value::text("inf"));
  EXPECT_EQ(texts.at(0, 1), Value::text("1.2.3"));
  // The value stays text instead of being rounded to a real, which would lose digits.
  EXPECT_EQ(texts.at(0, 2), Value::text("99999999999999999999"));  // too wide for 64 bits
}

TEST(ReadCsv, ReadsFilesAndRejectsFolders) {
  testing::TempDir dir;
  dir.write("x.csv", "a\n1\n");
  EXPECT_EQ(read_csv(dir.path() / "x.csv").rows(), 1U);
  EXPECT_THROW((void)read_csv(dir.path() / "missing.csv"), CsvError);
  // The folder exists, so this is a different failure from the missing file, yet it has the same
  // exception type.
  EXPECT_THROW((void)read_csv(dir.path()), CsvError);
}

// Only a regular file is read, through a link too; a pipe or a device fails at once, unopened.
TEST(ReadCsv, RefusesPipesAndDevices) {
  testing::TempDir dir;
  dir.write("x.csv", "a\n1\n");
  std::filesystem::create_symlink(dir.path() / "x.csv", dir.path() / "link.csv");
  EXPECT_EQ(read_csv(dir.path() / "link.csv").rows(), 1U);
  // Opening a pipe for reading waits for a writer, and /dev/zero never ends, so a reader that
  // opened either could hang the test. The ASSERT matters because without the pipe the read would
  // fail for another reason.
  ASSERT_EQ(mkfifo((dir.path() / "pipe.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.csv");
  for (const char* name : {"pipe.csv", "zero.csv"}) {
    const std::filesystem::path path = dir.path() / name;
    try {
      (void)read_csv(path);
      ADD_FAILURE() << name << " was read";
    } catch (const CsvError& e) {
      // The message carries the path as it was passed in: for zero.csv that is the link, not the
      // device behind it.
      EXPECT_EQ(std::string(e.what()), path.string() + ": is not a regular file");
    }
  }
}

}  // namespace
}  // namespace corvanta
