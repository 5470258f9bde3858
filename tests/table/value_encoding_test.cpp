// The 8-byte cell against a plain tagged cell: every kind round-trips, every NaN is one real
// NaN, and equality, key equality, key order and key hashing answer as they do for the plain
// cell, across inline and boxed integers and reals of the same value.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "table/value.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

constexpr std::int64_t kPayloadMax = (std::int64_t{1} << 48) - 1;  // largest inline integer
// With kPayloadMax this bounds the integers held inside the cell. The cases below step one past
// each end to reach the boxed form.
constexpr std::int64_t kPayloadMin = -(std::int64_t{1} << 48);
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
// Above this, doubles can no longer hold every integer: 2^53 + 1 turns into 2^53 when converted.
constexpr double k2To53 = 9007199254740992.0;
// One more than the largest int64, while its negative is exactly kInt64Min. The two ends of the
// range therefore behave differently against reals.
constexpr double k2To63 = 9223372036854775808.0;

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t bits_of(double d) { return std::bit_cast<std::uint64_t>(d); }

// A number the compiler cannot see, so NaNs from arithmetic on it are made by the processor.
double at_run_time(double d) {
  volatile double v = d;
  return v;
}

// The cell as a tag beside its content, with the key rules written out plainly.
struct Plain {
  // Says which one of the fields below counts; the others keep their defaults and are not
  // compared.
  Value::Type type = Value::Type::Null;
  std::int64_t i = 0;
  double d = 0.0;
  bool b = false;
  std::string s;
};

bool plain_equal(const Plain& a, const Plain& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case Value::Type::Null:
      return true;
    case Value::Type::Integer:
      return a.i == b.i;
    case Value::Type::Real:
      // Two NaNs count as equal cells here, although they are never the same key. 0.0 and -0.0 are
      // equal under `==`.
      return a.d == b.d || (std::isnan(a.d) && std::isnan(b.d));
    case Value::Type::Bool:
      return a.b == b.b;
    case Value::Type::Text:
      return a.s == b.s;
  }
  return false;
}

bool is_number(const Plain& p) {
  return p.type == Value::Type::Integer || p.type == Value::Type::Real;
}

// Key equality joins integers and reals of the same value. Texts match only texts, and whatever is
// left falls through to plain_equal, so null matches null but true does not match 1.
bool plain_same_key(const Plain& a, const Plain& b) {
  if (a.type == Value::Type::Text || b.type == Value::Type::Text) {
    return a.type == b.type && a.s == b.s;
  }
  if (is_number(a) && is_number(b)) {
    // Reals use bare `==` with no NaN exception, which is what keeps a NaN from matching even
    // itself.
    if (a.type == b.type) return a.type == Value::Type::Integer ? a.i == b.i : a.d == b.d;
    const Plain& i = a.type == Value::Type::Integer ? a : b;
    const Plain& r = a.type == Value::Type::Integer ? b : a;
    std::int64_t whole = 0;
    // The real is turned into an integer and not the other way round. Converting 2^53 + 1 to
    // double would give 2^53 and wrongly match the real 2^53.
    return detail::real_as_integer(r.d, whole) && whole == i.i;
  }
  return plain_equal(a, b);
}

// Order of keys as -1, 0 or 1. Numbers and truth values come first, then texts, then nulls, and
// two nulls tie.
int plain_compare(const Plain& a, const Plain& b) {
  const auto rank = [](const Plain& p) {
    return p.type == Value::Type::Text ? 1 : (p.type == Value::Type::Null ? 2 : 0);
  };
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  // `std::string` compares its characters as unsigned bytes, so bytes of 0x80 and above sort after
  // ASCII.
  if (rank(a) == 1) return a.s < b.s ? -1 : (a.s > b.s ? 1 : 0);
  if (rank(a) == 2) return 0;
  // Two integers must not go through double: kInt64Max and kInt64Max - 1 both round to 2^63 and
  // would tie.
  if (a.type == Value::Type::Integer && b.type == Value::Type::Integer) {
    return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  }
  const auto number = [](const Plain& p) {
    return p.type == Value::Type::Integer ? static_cast<double>(p.i)
                                          : (p.type == Value::Type::Bool ? (p.b ? 1.0 : 0.0) : p.d);
  };
  // Mixed numbers compare as doubles, so true ties with 1, and integer 2^53 + 1 ties with real
  // 2^53 although the two are different keys. NaN is neither less nor greater, so it gives 0
  // against any number.
  const double x = number(a);
  const double y = number(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// A cell and its plain model, built from the same input by the helpers below, so that a difference
// in any answer points at the encoding.
struct Case {
  Value value;
  Plain plain;
};

Case null_case() { return {Value::null(), Plain{}}; }
Case integer_case(std::int64_t i) {
  Plain p;
  p.type = Value::Type::Integer;
  p.i = i;
  return {Value::integer(i), p};
}
Case real_case(double d) {
  Plain p;
  p.type = Value::Type::Real;
  p.d = d;
  return {Value::real(d), p};
}
Case bool_case(bool b) {
  Plain p;
  p.type = Value::Type::Bool;
  p.b = b;
  return {Value::boolean(b), p};
}
Case text_case(const std::string& s) {
  Plain p;
  p.type = Value::Type::Text;
  p.s = s;
  return {Value::text(s), p};
}

// NaNs of both signs, quiet and signalling, with various payloads, some written as bits and some
// produced by arithmetic. Those that share bit patterns with other kinds matter most: stored
// unchanged, they would read back as something other than a real.
std::vector<double> nan_variants() {
  return {std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::signaling_NaN(),
          -std::numeric_limits<double>::quiet_NaN(),
          std::nan("0x1234"),
          at_run_time(std::numeric_limits<double>::infinity()) -
              at_run_time(std::numeric_limits<double>::infinity()),
          at_run_time(0.0) / at_run_time(0.0),
          std::sqrt(at_run_time(-1.0)),
          from_bits(0x7FF0'0000'0000'0001ULL),   // smallest signalling payload
          from_bits(0xFFF8'0000'0000'0000ULL),   // x86's default NaN
          from_bits(0xFFF9'0000'0000'0000ULL),   // the patterns of the other kinds
          from_bits(0xFFFA'0000'0000'0001ULL),
          from_bits(0xFFFB'0000'1234'5678ULL),
          from_bits(0xFFFD'0000'0000'0010ULL),
          from_bits(0xFFFE'0000'0000'0002ULL),
          from_bits(0xFFFF'FFFF'FFFF'FFFFULL)};
}

std::vector<Case> edge_cases() {
  std::vector<Case> cases = {
      null_case(),
      bool_case(false),
      bool_case(true),
      text_case(""),
      text_case("2"),
      text_case("nan"),
      text_case("a text longer than any small-string buffer"),
  };
  // Both sides of each inline limit, the point where doubles lose whole numbers, and the two ends
  // of int64 with their neighbours.
  for (std::int64_t i :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{2}, kPayloadMax,
        kPayloadMax + 1, kPayloadMin, kPayloadMin - 1, kPayloadMax * 2, kPayloadMin * 2,
        std::int64_t{1} << 53, (std::int64_t{1} << 53) + 1, -(std::int64_t{1} << 53),
        std::int64_t{1} << 62, kInt64Max, kInt64Max - 1, kInt64Min, kInt64Min + 1}) {
    cases.push_back(integer_case(i));
  }
  // Covers signed zeros, infinities and denormals, where `min() / 4` is one of the latter. It also
  // has reals equal to boxed integers, and 4 * 2^63, which is far outside int64.
  for (double d : {0.0, -0.0, 1.0, 2.0, -1.5, 0.5, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::denorm_min(),
                   -std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min() / 4, std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::lowest(), static_cast<double>(kPayloadMax),
                   static_cast<double>(kPayloadMax + 1), static_cast<double>(kPayloadMin - 1),
                   k2To53, k2To53 + 2.0, -k2To53, k2To63, -k2To63, 4.0 * k2To63}) {
    cases.push_back(real_case(d));
  }
  for (double nan : nan_variants()) cases.push_back(real_case(nan));
  return cases;
}

std::string describe(const Case& c) {
  switch (c.plain.type) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Integer:
      return "integer " + std::to_string(c.plain.i);
    case Value::Type::Real:
      // Bits are printed because `std::to_string` shows six decimals, which would make the
      // smallest denormal look like zero and hide which NaN it was.
      return "real bits " + std::to_string(bits_of(c.plain.d));
    case Value::Type::Bool:
      return c.plain.b ? "true" : "false";
    case Value::Type::Text:
      return "text '" + c.plain.s + "'";
  }
  return "?";
}

TEST(ValueEncoding, EveryKindReadsBackAsMade) {
  for (const Case& c : edge_cases()) {
    SCOPED_TRACE(describe(c));
    const Value& v = c.value;
    // An assertion that ends the test, because the switch below reads the cell through the
    // accessor of the expected kind.
    ASSERT_EQ(v.type(), c.plain.type);
    EXPECT_EQ(v.is_null(), c.plain.type == Value::Type::Null);
    EXPECT_EQ(v.is_integer(), c.plain.type == Value::Type::Integer);
    EXPECT_EQ(v.is_real(), c.plain.type == Value::Type::Real);
    EXPECT_EQ(v.is_bool(), c.plain.type == Value::Type::Bool);
    EXPECT_EQ(v.is_text(), c.plain.type == Value::Type::Text);
    EXPECT_EQ(v.is_number(), is_number(c.plain));
    switch (c.plain.type) {
      case Value::Type::Integer:
        EXPECT_EQ(v.as_integer(), c.plain.i);
        EXPECT_EQ(v.to_double(), static_cast<double>(c.plain.i));
        EXPECT_EQ(text_form_string(v), std::to_string(c.plain.i));
        break;
      case Value::Type::Real:
        // NaN inputs are not compared by bits, since storing one may change its payload.
        if (std::isnan(c.plain.d)) {
          EXPECT_TRUE(std::isnan(v.as_real()));
          EXPECT_TRUE(std::isnan(v.to_double()));
        } else {
          EXPECT_EQ(bits_of(v.as_real()), bits_of(c.plain.d));  // -0.0 and denormals kept
          EXPECT_EQ(bits_of(v.to_double()), bits_of(c.plain.d));
        }
        EXPECT_EQ(text_form_string(v), real_to_text(c.plain.d));
        break;
      case Value::Type::Bool:
        EXPECT_EQ(v.as_bool(), c.plain.b);
        EXPECT_EQ(v.to_double(), c.plain.b ? 1.0 : 0.0);
        break;
      case Value::Type::Text:
        EXPECT_EQ(v.as_text(), c.plain.s);
        // The text is built again from a copy, so equal handles show that one stored text serves
        // both cells.
        EXPECT_EQ(v.text_handle(), Value::text(std::string(c.plain.s)).text_handle());
        // A text converts to 0.0 even when it looks like a number, as the case "2" does.
        EXPECT_EQ(v.to_double(), 0.0);
        break;
      case Value::Type::Null:
        EXPECT_EQ(v.to_double(), 0.0);
        EXPECT_EQ(v.text_handle(), nullptr);
        break;
    }
  }
}

TEST(ValueEncoding, EveryNaNIsTheOneQuietNaN) {
  const std::uint64_t canonical = bits_of(Value::real(std::nan("")).as_real());
  // The mask covers the eleven exponent bits and the top bit of the fraction, which marks a NaN as
  // quiet. The sign is left free.
  EXPECT_EQ(canonical & 0x7FF8'0000'0000'0000ULL, 0x7FF8'0000'0000'0000ULL);  // quiet
  for (double nan : nan_variants()) {
    SCOPED_TRACE(bits_of(nan));
    const Value v = Value::real(nan);
    EXPECT_TRUE(v.is_real());
    // Every variant must read back with the bits of the first one, so nothing of the incoming sign
    // or payload survives.
    EXPECT_EQ(bits_of(v.as_real()), canonical);
    EXPECT_EQ(v, Value::real(std::numeric_limits<double>::quiet_NaN()));
    // Even the very same cell is not its own key, while the line above has two NaN cells equal.
    EXPECT_FALSE(same_key(v, v));
    EXPECT_EQ(text_form_string(v), "nan");
  }
}

TEST(ValueEncoding, DefaultAndValueInitialisedCellsAreNull) {
  const Value v;
  EXPECT_TRUE(v.is_null());
  EXPECT_EQ(v, Value::null());
  // Cells the vector makes itself, here and in the `resize` below, must be null without anyone
  // assigning them.
  for (const Value& cell : std::vector<Value>(3)) EXPECT_TRUE(cell.is_null());
  std::vector<Value> grown{Value::integer(1)};
  grown.resize(4);
  EXPECT_TRUE(grown.back().is_null());
  EXPECT_FALSE(Value::real(0.0).is_null());  // zero bits are the real 0.0, not null
  EXPECT_FALSE(Value::integer(0).is_null());
}

TEST(ValueEncoding, EqualityAndKeyRulesMatchThePlainCellForEveryPair) {
  const std::vector<Case> cases = edge_cases();
  for (const Case& a : cases) {
    // Runs over ordered pairs, so each case also meets itself and each pair is tried in both
    // directions.
    for (const Case& b : cases) {
      SCOPED_TRACE(describe(a) + " / " + describe(b));
      EXPECT_EQ(a.value == b.value, plain_equal(a.plain, b.plain));
      const bool same = same_key(a.value, b.value);
      EXPECT_EQ(same, plain_same_key(a.plain, b.plain));
      // Hashes are tied down only for equal keys, because different keys may collide. Equal keys
      // with different hashes would be missed by a hash lookup.
      if (same) {
        EXPECT_EQ(key_hash(a.value), key_hash(b.value));
      }
      const int order = compare_keys(a.value, b.value);
      // Reduced to its sign, so `compare_keys` may return any positive or negative number.
      EXPECT_EQ((order > 0) - (order < 0), plain_compare(a.plain, b.plain));
    }
  }
}

struct SameKeyCase {
  Value a;
  Value b;
  bool same;
};

TEST(ValueEncoding, IntegersAndRealsOfOneValueAreOneKeyInsideAndOutsideThePayload) {
  // Pairs around the points where the integer and real forms stop agreeing. kPayloadMax + 1 is
  // 2^48, which a double holds exactly, so a boxed integer and a real must still meet as one key.
  // kInt64Max would round up to 2^63 as a double, yet the two are different keys.
  const SameKeyCase cases[] = {
      {Value::integer(std::int64_t{1} << 53), Value::real(k2To53), true},
      {Value::integer((std::int64_t{1} << 53) + 1), Value::real(k2To53), false},
      {Value::integer(kPayloadMax), Value::real(static_cast<double>(kPayloadMax)), true},
      {Value::integer(kPayloadMax + 1), Value::real(static_cast<double>(kPayloadMax + 1)), true},
      {Value::integer(kPayloadMin - 1), Value::real(static_cast<double>(kPayloadMin - 1)), true},
      {Value::integer(kInt64Min), Value::real(-k2To63), true},
      {Value::integer(kInt64Max), Value::real(k2To63), false},  // 2^63 is past int64
      {Value::integer(0), Value::real(-0.0), true},
      {Value::real(0.0), Value::real(-0.0), true},
      {Value::integer(kInt64Max), Value::integer(kInt64Max), true},
      {Value::integer(kInt64Max), Value::integer(kInt64Max - 1), false},
      {Value::integer(1), Value::boolean(true), false},
      {Value::integer(0), Value::null(), false},
  };
  for (const SameKeyCase& c : cases) {
    SCOPED_TRACE(text_form_string(c.a) + " / " + text_form_string(c.b));
    EXPECT_EQ(same_key(c.a, c.b), c.same);
    // The answer must not depend on which side holds the integer.
    EXPECT_EQ(same_key(c.b, c.a), c.same);
    if (c.same) {
      EXPECT_EQ(key_hash(c.a), key_hash(c.b));
    }
  }
}

TEST(ValueEncoding, BoxedIntegersAreInternedAndNumberedLikeInlineOnes) {
  // Made apart, equal large integers are equal cells and one key.
  const std::int64_t big = kInt64Max - 12345;
  const Value a = Value::integer(big);
  const Value b = Value::integer(std::stoll(std::to_string(big)));
  EXPECT_EQ(a, b);
  EXPECT_TRUE(same_key(a, b));
  EXPECT_EQ(key_hash(a), key_hash(b));

  ValueIndex by_key;
  ValueIndex exact{ValueMatch::Exact};
  const std::vector<Value> cells = {
      Value::integer(kInt64Max), Value::integer(kPayloadMax), Value::integer(kPayloadMax + 1),
      Value::real(static_cast<double>(kPayloadMax + 1)), Value::integer(kInt64Max),
      Value::integer(kInt64Min), Value::integer(kPayloadMax), Value::real(-k2To63)};
  // By key, the integer 2^48 and its real share number 2, and kInt64Min shares 3 with the real
  // -2^63. The repeated kInt64Max and kPayloadMax get their first numbers, 0 and 1, back.
  EXPECT_EQ(number_values(cells, by_key), (std::vector<std::uint32_t>{0, 1, 2, 2, 0, 3, 1, 3}));
  // Exact matching parts integers from reals, so the real 2^48 takes 3, which moves kInt64Min to 4
  // and leaves 5 for the real -2^63.
  EXPECT_EQ(number_values(cells, exact), (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 4, 1, 5}));
}

}  // namespace
}  // namespace corvanta
