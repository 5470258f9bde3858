#pragma once
// One cell of a table: null, integer, real, truth value or text.
//
// Texts are interned in a process-wide pool, so a cell is 16 bytes, copying a column is a flat
// copy and two texts are equal exactly when their handles are.

#include <cstdint>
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
  [[nodiscard]] double to_double() const noexcept;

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

// Key equality as used by grouping and pivoting: numbers compare by value (2 equals 2.0),
// texts by content, null equals null, a truth value equals only a truth value.
[[nodiscard]] bool same_key(const Value& a, const Value& b) noexcept;
// Hash consistent with same_key.
[[nodiscard]] std::size_t key_hash(const Value& v) noexcept;

// Ordering of key values: numbers (truth values count as 0 and 1) ascending, then texts by
// character code, then nulls. Returns <0, 0 or >0.
[[nodiscard]] int compare_keys(const Value& a, const Value& b) noexcept;

struct ValueKeyHash {
  std::size_t operator()(const Value& v) const noexcept { return key_hash(v); }
};
struct ValueKeyEqual {
  bool operator()(const Value& a, const Value& b) const noexcept { return same_key(a, b); }
};

}  // namespace corvanta
