/*
 * Fixes the visible rules of a single cell: how it reads as text, when two cells are the same key,
 * how keys are ordered and how a cell converts to double. Key equality and key hashing are checked
 * together, because lookups by hash depend on both. Ordering is checked for its sign and not for a
 * particular number.
 */
#include "table/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvanta {
namespace {

struct TextFormCase {
  Value value;
  const char* expected;
};

TEST(TextForm, FollowsTheSharedRule) {
  // A whole real keeps ".0", so 12.0 reads differently from the integer 12. Exponents appear at
  // 1e16 and for 1.5e-5, while 0.0001 is still written out, and the exponent has at least two
  // digits.
  const TextFormCase cases[] = {
      {Value::text("C-100"), "C-100"},
      {Value::text(""), ""},
      {Value::integer(1001), "1001"},
      {Value::integer(-42), "-42"},
      {Value::real(12.0), "12.0"},
      {Value::real(5001.0), "5001.0"},
      {Value::real(-0.5), "-0.5"},
      {Value::real(0.1), "0.1"},
      {Value::real(100000.0), "100000.0"},
      {Value::real(1234567.891), "1234567.891"},
      {Value::real(1e16), "1e+16"},
      {Value::real(1.5e-5), "1.5e-05"},
      {Value::real(0.0001), "0.0001"},
      {Value::real(123456789012345.0), "123456789012345.0"},
      {Value::boolean(true), "True"},
  };
  for (const auto& c : cases) {
    const Value t = text_form(c.value);
    // Ends the test here if the result is no text, since the next line reads it as one.
    ASSERT_TRUE(t.is_text());
    EXPECT_EQ(t.as_text(), c.expected);
    EXPECT_EQ(text_form_string(c.value), c.expected);
  }
}

TEST(TextForm, NullStaysNull) {
  EXPECT_TRUE(text_form(Value::null()).is_null());
  // The string form has no way to show null, so null and an empty text look alike here. Callers
  // that need the difference must use `text_form`.
  EXPECT_EQ(text_form_string(Value::null()), "");
}

TEST(Value, TextsAreInternedAndCompareByHandle) {
  const Value a = Value::text("Birch Ltd");
  // Joined at run time, so the equal handle comes from the content and not from sharing one
  // literal.
  const Value b = Value::text(std::string("Birch") + " Ltd");
  EXPECT_EQ(a.text_handle(), b.text_handle());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Value::text("Birch"));
}

TEST(KeyRule, NumbersCompareByValueAcrossTypes) {
  EXPECT_TRUE(same_key(Value::integer(2), Value::real(2.0)));
  EXPECT_EQ(key_hash(Value::integer(2)), key_hash(Value::real(2.0)));
  EXPECT_FALSE(same_key(Value::integer(2), Value::real(2.5)));
  EXPECT_FALSE(same_key(Value::integer(2), Value::text("2")));
  EXPECT_TRUE(same_key(Value::null(), Value::null()));
  // True and 1 are different keys even though they tie in the key order.
  EXPECT_FALSE(same_key(Value::boolean(true), Value::integer(1)));
}

TEST(KeyRule, OrdersNumbersThenTextsByCharacterCodeThenNulls) {
  EXPECT_LT(compare_keys(Value::integer(10), Value::text("Missing Info")), 0);
  EXPECT_LT(compare_keys(Value::integer(2), Value::integer(10)), 0);
  // Texts compare byte by byte, so "10" comes before "9" because '1' is below '9'. The integers
  // above go by value.
  EXPECT_LT(compare_keys(Value::text("10"), Value::text("9")), 0);
  EXPECT_LT(compare_keys(Value::text("Zeta"), Value::text("alpha")), 0);
  EXPECT_EQ(compare_keys(Value::integer(2), Value::real(2.0)), 0);
  // The first bytes decide, 0xC3 against 0xE2, and they have to be compared as unsigned.
  EXPECT_LT(compare_keys(Value::text("\xC3\xA9"), Value::text("\xE2\x82\xAC")), 0);  // é < €
  EXPECT_LT(compare_keys(Value::text("z"), Value::null()), 0);
}

TEST(Value, DoubleConversion) {
  EXPECT_DOUBLE_EQ(Value::integer(3).to_double(), 3.0);
  // Text is not parsed: "3" gives 0.0, not 3.0.
  EXPECT_DOUBLE_EQ(Value::text("3").to_double(), 0.0);
  EXPECT_TRUE(std::isnan(Value::real(std::numeric_limits<double>::quiet_NaN()).as_real()));
}

}  // namespace
}  // namespace corvanta
