/*
 * Builds a small good workbook, damages it one way at a time and matches the message find_damage
 * returns. The first test edits the unpacked parts and packs them again, so the archive stays
 * readable and the fault lies in one part. The second works on the raw bytes of the file, so the
 * archive itself is broken. Both hand over kWritten as the tally, which has to agree with what
 * whole_workbook_parts writes.
 */
#include "export/archive_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/workbook.h"
#include "support/archive_parts.h"
#include "support/temp_dir.h"
#include "table/value.h"

namespace corvanta {
namespace {

using ::testing::HasSubstr;
using Parts = std::map<std::string, std::string>;

const std::string kSheet = "xl/worksheets/sheet1.xml";

// A header and three rows of three cells: 4 rows, 12 cells.
const std::vector<SheetTally> kWritten{{4, 12}};

// Leaves whole.xlsx behind in `dir`; the second test ignores the returned parts and reads that
// file.
Parts whole_workbook_parts(const testing::TempDir& dir) {
  const auto file = dir.path() / "whole.xlsx";
  Workbook workbook(file);
  Sheet sheet = workbook.add_sheet("Sheet");
  for (std::uint16_t c = 0; c < 3; ++c) sheet.write_text(0, c, "column " + std::to_string(c));
  for (std::uint32_t r = 1; r <= 3; ++r) {
    // Rows count from zero here and from one in the XML, so the outlined rows are r="3" and r="4"
    // there.
    if (r > 1) sheet.hide_in_outline(r, 1);
    for (std::uint16_t c = 0; c < 3; ++c) sheet.write_number(r, c, r * 10.0 + c);
  }
  // The parts are read back from disk next, so the workbook must be closed first.
  workbook.close();
  return testing::read_archive_parts(file);
}

// `text` without the first piece that starts with `from` and ends after the next `to`.
std::string without(std::string text, const std::string& from, const std::string& to) {
  const std::size_t begin = text.find(from);
  // If `from` is absent, begin is npos and the sum wraps to a small offset; the check below throws
  // before either result is used.
  const std::size_t end = text.find(to, begin + from.size());
  if (begin == std::string::npos || end == std::string::npos) throw std::logic_error(from);
  // For "a<c>b</c>d" with "<c>" and "</c>": begin 1, end 5, so 5 + 4 - 1 = 8 characters go and
  // "ad" is left.
  return text.erase(begin, end + to.size() - begin);
}

TEST(FindDamage, NamesThePartAWriteFailureCut) {
  const testing::TempDir dir;
  const Parts whole = whole_workbook_parts(dir);
  ASSERT_TRUE(whole.contains(kSheet));
  const std::string& sheet = whole.at(kSheet);
  struct Case {
    std::string name;
    std::function<void(Parts&)> damage;
    // A piece of the expected message, not all of it.
    std::optional<std::string> found;  // nullopt: whole
  };
  const std::vector<Case> cases{
      {"whole", [](Parts&) {}, std::nullopt},
      {"cut short", [&](Parts& p) { p[kSheet] = sheet.substr(0, sheet.size() - 10); },
       kSheet + " is cut short or broken ("},
      {"a piece of the middle lost",
       [&](Parts& p) {
         // Drops 15 bytes. What breaks depends on where the middle falls, so just the part's name
         // is expected.
         p[kSheet] = sheet.substr(0, sheet.size() / 2) + sheet.substr(sheet.size() / 2 + 15);
       },
       kSheet},
      {"a whole row lost", [&](Parts& p) { p[kSheet] = without(sheet, "<row r=\"3\"", "</row>"); },
       kSheet + " holds 3 of the 4 rows written"},
      // What is left still nests: two rows become one.
      {"the end of a row and the start of the next lost",
       [&](Parts& p) { p[kSheet] = without(sheet, "</row><row r=\"3\"", ">"); },
       kSheet + " holds 3 of the 4 rows written"},
      {"a cell lost", [&](Parts& p) { p[kSheet] = without(sheet, "<c r=\"B2\"", "</c>"); },
       kSheet + " holds 11 of the 12 cells written"},
      {"another part cut short",
       [](Parts& p) { p["xl/styles.xml"].resize(p["xl/styles.xml"].size() / 2); },
       "xl/styles.xml is cut short or broken ("},
      {"an empty part", [](Parts& p) { p["xl/workbook.xml"].clear(); },
       "xl/workbook.xml is cut short or broken ("},
      {"the sheet missing", [](Parts& p) { p.erase(kSheet); }, kSheet + " is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so damage does not add up; `sheet` refers into `whole`, which
    // stays unchanged.
    Parts parts = whole;
    c.damage(parts);
    const auto file = dir.path() / "damaged.xlsx";
    testing::write_archive(file, parts);
    const std::optional<std::string> found = find_damage(file, kWritten);
    if (!c.found) {
      EXPECT_EQ(found, std::nullopt);
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_THAT(*found, HasSubstr(*c.found));
    }
  }
}

TEST(FindDamage, AFileThatIsNoWholeArchive) {
  const testing::TempDir dir;
  const auto file = dir.path() / "whole.xlsx";
  (void)whole_workbook_parts(dir);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto write = [&](const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // find_damage opens the file.
    std::ofstream(dir.path() / name, std::ios::binary) << content;
    return dir.path() / name;
  };
  // The end of the archive, with its list of parts, never written (a killed writer).
  EXPECT_EQ(find_damage(write("cut.xlsx", bytes.substr(0, bytes.size() / 2)), kWritten),
            "the saved file is not a readable zip archive");
  EXPECT_EQ(find_damage(write("empty.xlsx", ""), kWritten),
            "the saved file is not a readable zip archive");
  // A byte of the sheet's compressed data changed: its checksum, or its inflating, fails.
  const std::size_t name_at = bytes.find(kSheet);
  ASSERT_NE(name_at, std::string::npos);
  std::string changed = bytes;
  // An entry's data follow its name in a zip, and xor with a nonzero value is sure to change the
  // byte.
  changed[name_at + kSheet.size() + 40] ^= 0x5a;
  const std::optional<std::string> found = find_damage(write("changed.xlsx", changed), kWritten);
  ASSERT_TRUE(found.has_value());
  EXPECT_THAT(*found, HasSubstr(kSheet));
}

}  // namespace
}  // namespace corvanta
