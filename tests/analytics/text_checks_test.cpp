#include "analytics/text_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_builders.h"

namespace corvanta {
namespace {

using namespace corvanta::testing;

// Short columns are tested in one pass, long ones in parts side by side: both must give one
// answer per row, from the text form of the cell (1 and 1.0 differ).
TEST(TestTexts, AnswersEveryRowByTheTextFormOfItsCell) {
  for (const std::size_t rows : {std::size_t{10}, std::size_t{600'000}}) {
    Cells cells;
    cells.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      switch (r % 4) {
        case 0:
          cells.push_back(T("Terminated"));
          break;
        case 1:
          cells.push_back(I(1));
          break;
        case 2:
          cells.push_back(R(1.0));
          break;
        default:
          cells.push_back(N);
          break;
      }
    }
    const std::vector<char> answers = test_texts(
        cells, [](const Value& text) { return text.is_text() && text.as_text() == "1.0"; });
    ASSERT_EQ(answers.size(), rows);
    for (std::size_t r = 0; r < rows; ++r) ASSERT_EQ(answers[r], r % 4 == 2 ? 1 : 0) << r;
  }
}

// One rule for every trim: the Unicode White_Space characters, ASCII or not, at either end; no
// other character, and no malformed byte, is taken for one.
TEST(TrimBlanks, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text, trimmed;
  };
  const std::string nbsp = "\u00A0", em = "\u2003", ideographic = "\u3000", next_line = "\u0085";
  for (const Case& c : std::vector<Case>{
           {" \t\n\r\f\vTerminated \t", "Terminated"},
           {"Terminated" + nbsp, "Terminated"},
           {em + "Terminated", "Terminated"},
           {ideographic + next_line + "a b" + "\u2028\u2029\u202F\u205F\u1680", "a b"},
           {"a" + nbsp + "b", "a" + nbsp + "b"},
           {nbsp + em, ""},
           {"", ""},
           // Not white space: the byte-order mark, a zero-width space, U+001C, U+180E.
           {"\uFEFFx\u200B", "\uFEFFx\u200B"},
           {"\x1Cx\u180E", "\x1Cx\u180E"},
           // Malformed: a lone continuation byte, a cut sequence, an overlong blank.
           {"\xA0x\xC2", "\xA0x\xC2"},
           {"\xC0\xA0x\xE0\x80\xA0", "\xC0\xA0x\xE0\x80\xA0"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_blanks(c.text), c.trimmed);
  }
  EXPECT_TRUE(is_terminated(T(em + "TERMINATED" + nbsp)));
  EXPECT_TRUE(trimmed_lower_equals(T(nbsp + "True" + ideographic), "true"));
}

}  // namespace
}  // namespace corvanta
