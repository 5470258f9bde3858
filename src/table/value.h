#pragma once
// One cell of a table: null, integer, real, truth value or text.
//
// Texts are interned in a process-wide pool, so a cell is 16 bytes, copying a column is a flat
// copy and two texts are equal exactly when their handles are.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvanta {

class Value {
 public:
  enum class Type : std::uint8_t { Null, Integer, Real, Bool, Text };

  constexpr Value() noexcept : i_(0) {}

  [[nodiscard]] static constexpr Value null() noexcept { return {}; }
  [[nodiscard]] static Value integer(std::int64_t v) noexcept;
  [[nodiscard]] static Value real(double v) noexcept;
  [[nodiscard]] static Value boolean(bool v) noexcept;
  [[nodiscard]] static Value text(std::string_view v);
  // The same, for a caller that has hashed the text already: `hash` must be
  // std::hash<std::string_view>{}(v).
  [[nodiscard]] static Value text(std::string_view v, std::size_t hash);

  [[nodiscard]] Type type() const noexcept { return type_; }
  [[nodiscard]] bool is_null() const noexcept { return type_ == Type::Null; }
  [[nodiscard]] bool is_integer() const noexcept { return type_ == Type::Integer; }
  [[nodiscard]] bool is_real() const noexcept { return type_ == Type::Real; }
  [[nodiscard]] bool is_bool() const noexcept { return type_ == Type::Bool; }
  [[nodiscard]] bool is_text() const noexcept { return type_ == Type::Text; }
  [[nodiscard]] bool is_number() const noexcept { return is_integer() || is_real(); }

  [[nodiscard]] std::int64_t as_integer() const noexcept { return i_; }
  [[nodiscard]] double as_real() const noexcept { return d_; }
  [[nodiscard]] bool as_bool() const noexcept { return b_; }
  [[nodiscard]] std::string_view as_text() const noexcept { return *s_; }
  // The interned string behind a text; equal texts share one address.
  [[nodiscard]] const std::string* text_handle() const noexcept { return s_; }

  // An integer, real or truth value as a double; 0 for texts and null.
  [[nodiscard]] double to_double() const noexcept {
    switch (type_) {
      case Type::Integer:
        return static_cast<double>(i_);
      case Type::Real:
        return d_;
      case Type::Bool:
        return b_ ? 1.0 : 0.0;
      default:
        return 0.0;
    }
  }

  // Same type and same content (1 and 1.0 differ here; see same_key for the key rule).
  friend bool operator==(const Value& a, const Value& b) noexcept;

 private:
  Type type_ = Type::Null;
  union {
    std::int64_t i_;
    double d_;
    bool b_;
    const std::string* s_;
  };
};

static_assert(sizeof(Value) == 16);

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
// texts by content, null equals null, a truth value equals only a truth value.
// Defined here because every grouping loop calls it per cell.
[[nodiscard]] inline bool same_key(const Value& a, const Value& b) noexcept {
  if (a.is_text() || b.is_text()) {
    return a.is_text() && b.is_text() && a.text_handle() == b.text_handle();
  }
  if (a.is_number() && b.is_number()) {
    if (a.is_integer() && b.is_integer()) return a.as_integer() == b.as_integer();
    if (a.is_real() && b.is_real()) return a.as_real() == b.as_real();
    const Value& i = a.is_integer() ? a : b;
    const Value& r = a.is_integer() ? b : a;
    std::int64_t whole = 0;
    return detail::real_as_integer(r.as_real(), whole) && whole == i.as_integer();
  }
  return a == b;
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
