#pragma once
// One cell of a table: null, integer, real, truth value or text, in 8 bytes.
//
// A real is its own IEEE bit pattern, so a column of figures is a column of doubles. Every NaN
// is stored as the one quiet NaN 0x7FF8'0000'0000'0000, which frees the other NaN patterns for
// the other kinds, tagged by their top 16 bits:
//
//   top 16 bits        kind            low 48 bits
//   below 0xFFF9       real            (the rest of the double)
//   0xFFF9             null            0
//   0xFFFA             truth value     0 or 1
//   0xFFFB             text            address of the interned std::string
//   0xFFFC             (unused)
//   0xFFFD             integer, boxed  address of the interned int64 (outside the inline range)
//   0xFFFE, 0xFFFF     integer         49-bit two's complement (from -2^48 to 2^48 - 1)
//
// Texts and boxed integers are interned in process-wide pools that are never freed, so a value
// has one encoding: copying a column is a flat copy, and two cells are equal exactly when their
// bits are, but for the reals 0.0 and -0.0, equal with different bits.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvanta {

class Value {
 public:
  enum class Type : std::uint8_t { Null, Integer, Real, Bool, Text };

  constexpr Value() noexcept : bits_(kNull) {}

  [[nodiscard]] static constexpr Value null() noexcept { return {}; }
  [[nodiscard]] static Value integer(std::int64_t v) noexcept {
    // In the inline range when v + 2^48 lies in [0, 2^49).
    if (static_cast<std::uint64_t>(v) + (kInlineMask >> 1) + 1 <= kInlineMask) {
      return from_bits(kInlineBase | (static_cast<std::uint64_t>(v) & kInlineMask));
    }
    return boxed_integer(v);
  }
  [[nodiscard]] static Value real(double v) noexcept {
    return from_bits(std::isnan(v) ? kNaN : std::bit_cast<std::uint64_t>(v));
  }
  [[nodiscard]] static constexpr Value boolean(bool v) noexcept {
    return from_bits(kBoolBase | static_cast<std::uint64_t>(v));
  }
  [[nodiscard]] static Value text(std::string_view v);
  // The same, for a caller that has hashed the text already: `hash` must be
  // std::hash<std::string_view>{}(v).
  [[nodiscard]] static Value text(std::string_view v, std::size_t hash);

  [[nodiscard]] Type type() const noexcept {
    return is_real() ? Type::Real : kTagTypes[(bits_ >> kPayloadBits) - (kNull >> kPayloadBits)];
  }
  [[nodiscard]] bool is_null() const noexcept { return bits_ == kNull; }
  [[nodiscard]] bool is_integer() const noexcept { return bits_ >= kBoxedBase; }
  [[nodiscard]] bool is_real() const noexcept { return bits_ < kNull; }
  [[nodiscard]] bool is_bool() const noexcept { return (bits_ >> kPayloadBits) == kBoolTag; }
  [[nodiscard]] bool is_text() const noexcept { return (bits_ >> kPayloadBits) == kTextTag; }
  // Outside [kNull, kBoxedBase): one compare, reals wrapping round to the top.
  [[nodiscard]] bool is_number() const noexcept { return bits_ - kNull >= kBoxedBase - kNull; }

  [[nodiscard]] std::int64_t as_integer() const noexcept {
    if (bits_ >= kInlineBase) {
      return static_cast<std::int64_t>(bits_ << kTagBitsAboveInline) >> kTagBitsAboveInline;
    }
    return *reinterpret_cast<const std::int64_t*>(static_cast<std::uintptr_t>(payload()));
  }
  [[nodiscard]] double as_real() const noexcept { return std::bit_cast<double>(bits_); }
  [[nodiscard]] bool as_bool() const noexcept { return (bits_ & 1U) != 0; }
  [[nodiscard]] std::string_view as_text() const noexcept { return *text_handle(); }
  // The interned string behind a text; equal texts share one address.
  [[nodiscard]] const std::string* text_handle() const noexcept {
    return reinterpret_cast<const std::string*>(static_cast<std::uintptr_t>(payload()));
  }

  // An integer, real or truth value as a double; 0 for texts and null.
  [[nodiscard]] double to_double() const noexcept {
    if (is_real()) return as_real();
    if (is_integer()) return static_cast<double>(as_integer());
    if (is_bool()) return as_bool() ? 1.0 : 0.0;
    return 0.0;
  }

  // Same type and same content (1 and 1.0 differ here; see same_key for the key rule). Every
  // value but a real has one encoding; reals compare as doubles except that NaN equals NaN.
  friend bool operator==(const Value& a, const Value& b) noexcept {
    return a.bits_ == b.bits_ || (a.is_real() && b.is_real() && a.as_real() == b.as_real());
  }

  friend bool same_key(const Value& a, const Value& b) noexcept;

 private:
  static constexpr int kPayloadBits = 48;
  static constexpr std::uint64_t kPayloadMask = (std::uint64_t{1} << kPayloadBits) - 1;
  static constexpr std::uint64_t kNaN = 0x7FF8'0000'0000'0000ULL;
  static constexpr std::uint64_t kNull = 0xFFF9'0000'0000'0000ULL;
  static constexpr std::uint64_t kBoolTag = 0xFFFA;
  static constexpr std::uint64_t kBoolBase = kBoolTag << kPayloadBits;
  static constexpr std::uint64_t kTextTag = 0xFFFB;
  static constexpr std::uint64_t kTextBase = kTextTag << kPayloadBits;
  static constexpr std::uint64_t kBoxedBase = 0xFFFD'0000'0000'0000ULL;
  static constexpr std::uint64_t kInlineBase = 0xFFFE'0000'0000'0000ULL;
  static constexpr int kTagBitsAboveInline = 15;
  static constexpr std::uint64_t kInlineMask = ~kInlineBase;
  // The kind of each tag from kNull's on.
  static constexpr Type kTagTypes[] = {Type::Null,    Type::Bool,    Type::Text,   Type::Null,
                                       Type::Integer, Type::Integer, Type::Integer};

  static_assert(kInlineMask == (std::uint64_t{1} << (64 - kTagBitsAboveInline)) - 1);
  static_assert(kTagTypes[(kBoxedBase >> kPayloadBits) - (kNull >> kPayloadBits)] ==
                Type::Integer);
  // The default NaN of x86 arithmetic (sign bit set) lies below every tag: a real either way.
  static_assert(0xFFF8'0000'0000'0000ULL < kNull);

  [[nodiscard]] static constexpr Value from_bits(std::uint64_t bits) noexcept {
    Value v;
    v.bits_ = bits;
    return v;
  }
  // An integer outside the inline range, from the integer pool.
  [[nodiscard]] static Value boxed_integer(std::int64_t v) noexcept;
  [[nodiscard]] std::uint64_t payload() const noexcept { return bits_ & kPayloadMask; }

  std::uint64_t bits_;
};

static_assert(sizeof(Value) == 8);
static_assert(sizeof(std::uintptr_t) == 8, "texts and boxed integers are addressed in 48 bits");

// The text form of a value: a text stays, an integer gives its digits, a real its shortest
// round-trip decimal form with a decimal point ("12.0"), a truth value "True"/"False", a null
// stays null.
[[nodiscard]] Value text_form(const Value& v);
// The same as a string, or the empty string for a null.
[[nodiscard]] std::string text_form_string(const Value& v);
// Shortest round-trip decimal form of a double, always with a decimal point or an exponent.
[[nodiscard]] std::string real_to_text(double v);

namespace detail {

// A real that is a whole number in int64 range hashes and compares like that integer.
[[nodiscard]] inline bool real_as_integer(double d, std::int64_t& out) noexcept {
  if (!std::isfinite(d) || d != std::floor(d)) return false;
  if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return false;
  out = static_cast<std::int64_t>(d);
  return true;
}

// splitmix64 finaliser: spreads clustered integers and pointers over all bits.
[[nodiscard]] inline std::size_t mix(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}

[[nodiscard]] int compare_keys_slow(const Value& a, const Value& b) noexcept;

}  // namespace detail

// Key equality as used by grouping and pivoting: numbers compare by value (2 equals 2.0),
// texts by content, null equals null, a truth value equals only a truth value, NaN equals
// nothing. Defined here because every grouping loop calls it per cell.
[[nodiscard]] inline bool same_key(const Value& a, const Value& b) noexcept {
  // One encoding per value but for reals: equal bits are one key (bar NaN), and otherwise only
  // a real can still match, a real of the other zero or a whole real an integer.
  if (a.bits_ == b.bits_) return a.bits_ != Value::kNaN;
  const Value* r = &a;
  const Value* other = &b;
  if (!a.is_real()) {
    if (!b.is_real()) return false;
    r = &b;
    other = &a;
  }
  if (other->is_real()) return r->as_real() == other->as_real();
  if (!other->is_integer()) return false;
  std::int64_t whole = 0;
  return detail::real_as_integer(r->as_real(), whole) && whole == other->as_integer();
}

// Hash consistent with same_key.
[[nodiscard]] inline std::size_t key_hash(const Value& v) noexcept {
  switch (v.type()) {
    case Value::Type::Null:
      return 0x51ed270b27f1a3a7ULL;
    case Value::Type::Integer:
      return detail::mix(static_cast<std::uint64_t>(v.as_integer()));
    case Value::Type::Real: {
      std::int64_t whole = 0;
      if (detail::real_as_integer(v.as_real(), whole)) {
        return detail::mix(static_cast<std::uint64_t>(whole));
      }
      std::uint64_t bits = 0;
      const double d = v.as_real();
      std::memcpy(&bits, &d, sizeof bits);
      return detail::mix(bits ^ 0x7ff0000000000000ULL);
    }
    case Value::Type::Bool:
      return v.as_bool() ? 0x2545f4914f6cdd1dULL : 0x9e3779b97f4a7c15ULL;
    case Value::Type::Text:
      return detail::mix(reinterpret_cast<std::uintptr_t>(v.text_handle()));
  }
  return 0;
}

// Ordering of key values: numbers (truth values count as 0 and 1) ascending, then texts by
// character code, then nulls. Returns <0, 0 or >0.
[[nodiscard]] inline int compare_keys(const Value& a, const Value& b) noexcept {
  if (a.is_text() && b.is_text()) {
    if (a.text_handle() == b.text_handle()) return 0;
    const int c = a.as_text().compare(b.as_text());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return detail::compare_keys_slow(a, b);
}

struct ValueKeyHash {
  std::size_t operator()(const Value& v) const noexcept { return key_hash(v); }
};
struct ValueKeyEqual {
  bool operator()(const Value& a, const Value& b) const noexcept { return same_key(a, b); }
};

}  // namespace corvanta
