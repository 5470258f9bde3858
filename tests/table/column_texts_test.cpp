#include "table/column_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvanta {
namespace {

// Each column shape exercises one path of the cache: repeats of the last text, a small set that
// stays cached, a set large enough to outgrow the cache, and mostly distinct texts.
struct ColumnShape {
  const char* name;
  int rows;
  int distinct;
};

class ColumnTextsShapes : public ::testing::TestWithParam<ColumnShape> {};

TEST_P(ColumnTextsShapes, HandsBackThePoolsOwnTexts) {
  const ColumnShape shape = GetParam();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, shape.distinct - 1);
  ColumnTexts texts;
  for (int row = 0; row < shape.rows; ++row) {
    // Runs of equal neighbours, as sorted or grouped columns have them.
    const int key = row % 3 == 0 ? pick(random) : static_cast<int>(random() % 2 == 0) + row / 3;
    const std::string bytes = "text-" + std::to_string(key % shape.distinct);
    const Value got = texts.text(bytes);
    ASSERT_TRUE(got.is_text());
    ASSERT_EQ(got.text_handle(), Value::text(bytes).text_handle()) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ColumnTextsShapes,
                         ::testing::Values(ColumnShape{"few", 20'000, 12},
                                           ColumnShape{"outgrowing", 200'000, 70'000},
                                           ColumnShape{"distinct", 20'000, 1'000'000}),
                         [](const ::testing::TestParamInfo<ColumnShape>& shape) {
                           return std::string(shape.param.name);
                         });

TEST(ColumnTexts, EmptyTextAndTextsWithZeroBytes) {
  ColumnTexts texts;
  EXPECT_EQ(texts.text("").text_handle(), Value::text("").text_handle());
  const std::string with_zero("a\0b", 3);
  EXPECT_EQ(texts.text(with_zero).as_text(), with_zero);
  EXPECT_NE(texts.text("a").text_handle(), texts.text(with_zero).text_handle());
}

}  // namespace
}  // namespace corvanta
