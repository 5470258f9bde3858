/*
 * Pins down what a table promises about its shape, its columns and the tables derived from it.
 * Most tests start from one small table of two columns and three rows, then select, filter, copy
 * or drop parts of it. Selections return new tables, while `add_column`, `mutable_column` and
 * `drop_column` change the table they are called on. A larger table checks that a filter keeps its
 * columns in step with each other.
 */
#include "table/table.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

// The null sits in the middle of "b", at row 1, so lookups can tell an empty cell from a text.
Table two_by_three() {
  Table t;
  t.add_column("a", {Value::integer(1), Value::integer(2), Value::integer(3)});
  t.add_column("b", {Value::text("x"), Value::null(), Value::text("z")});
  return t;
}

TEST(Table, ShapeAndLookup) {
  const Table t = two_by_three();
  EXPECT_EQ(t.rows(), 3U);
  EXPECT_EQ(t.cols(), 2U);
  EXPECT_EQ(t.index("b"), 1U);
  EXPECT_FALSE(t.has("c"));
  EXPECT_THROW((void)t.index("c"), TableError);
  EXPECT_TRUE(t.at(1, 1).is_null());
}

TEST(Table, RejectsMismatchedAndDuplicateColumns) {
  Table t = two_by_three();
  EXPECT_THROW(t.add_column("c", {Value::integer(1)}), TableError);
  // Three cells fit the row count, so the repeated name is the only reason left to refuse the
  // column.
  EXPECT_THROW(t.add_column("a", {Value::null(), Value::null(), Value::null()}), TableError);
}

TEST(Table, CopiesAreIndependentAfterAWrite) {
  const Table original = two_by_three();
  Table copy = original;
  // The write must reach the copy alone, whether or not the two tables shared their cells until
  // now.
  copy.mutable_column("a")[0] = Value::integer(99);
  EXPECT_EQ(original.at(0, 0), Value::integer(1));
  EXPECT_EQ(copy.at(0, 0), Value::integer(99));
}

TEST(Table, RowAndColumnSelection) {
  const Table t = two_by_three();
  const std::size_t rows[] = {2, 0};
  // The list sets the order of the result: source row 2 becomes row 0, and source row 0 becomes
  // row 1.
  const Table taken = t.take_rows(rows);
  EXPECT_EQ(taken.at(0, 0), Value::integer(3));
  EXPECT_EQ(taken.at(1, 1), Value::text("x"));

  // One flag per row, where nonzero keeps the row; here only the row holding 2 is left.
  const Table filtered = t.filter_rows({0, 1, 0});
  ASSERT_EQ(filtered.rows(), 1U);
  EXPECT_EQ(filtered.at(0, 0), Value::integer(2));

  const std::string names[] = {"b"};
  EXPECT_EQ(t.select_columns(names).names(), std::vector<std::string>{"b"});
  const Table none = t.without_rows();
  EXPECT_EQ(none.cols(), 2U);
  EXPECT_EQ(none.rows(), 0U);
}

TEST(Table, LargeSelectionsKeepEveryColumnInRowOrder) {
  // Large enough for the columns to be copied side by side.
  constexpr std::size_t kRows = 250'000;
  Cells ints, texts, reals;
  for (std::size_t r = 0; r < kRows; ++r) {
    ints.push_back(Value::integer(static_cast<std::int64_t>(r)));
    texts.push_back(Value::text(std::to_string(r % 101) + " t"));
    reals.push_back(Value::real(static_cast<double>(r) / 4.0));
  }
  Table t;
  t.add_column("i", ints);
  t.add_column("t", texts);
  t.add_column("r", reals);
  std::vector<char> keep(kRows, 0);
  for (std::size_t r = 0; r < kRows; r += 2) keep[r] = 1;
  const Table half = t.filter_rows(keep);
  ASSERT_EQ(half.rows(), kRows / 2);
  // Even rows were kept, so row r of the result is row 2r of the source. The step of 1009 samples
  // the whole length without comparing all 125,000 rows.
  for (std::size_t r = 0; r < half.rows(); r += 1009) {
    EXPECT_EQ(half.at(r, 0), ints[2 * r]);
    EXPECT_EQ(half.at(r, 1), texts[2 * r]);
    EXPECT_EQ(half.at(r, 2), reals[2 * r]);
  }
}

TEST(Table, WithoutColumnsHasNoRows) {
  Table t = two_by_three();
  t.drop_column("a");
  t.drop_column("b");
  EXPECT_EQ(t.cols(), 0U);
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace corvanta
