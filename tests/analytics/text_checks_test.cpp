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

}  // namespace
}  // namespace corvanta
