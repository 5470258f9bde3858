/*
 * Decides which cell texts count as blank, as gaps or as a given word, and turns values into text.
 * Trimming decodes UTF-8 at both ends of a string, and the word comparison trims before it folds
 * case. The gap test compares interned handles instead of characters, while the text-form cache
 * keeps one text per distinct number, so its answers depend on the ids handed out earlier.
 */
#include "analytics/text_checks.h"

#include <algorithm>
#include <optional>

#include "core/definitions.h"

namespace corvanta {
namespace {

// Bytes of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none.
std::size_t sequence_length(char lead) noexcept {
  const auto b = static_cast<unsigned char>(lead);
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point of the UTF-8 sequence that fills `s` exactly; none when `s` is not one
// well-formed sequence (malformed bytes are never white space).
std::optional<char32_t> sole_code_point(std::string_view s) noexcept {
  static constexpr unsigned char kPayload[] = {0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};  // below: overlong
  const std::size_t length = s.empty() ? 0 : sequence_length(s.front());
  if (length == 0 || s.size() != length) return std::nullopt;
  // Keeps the lead byte's payload bits, then each continuation adds six: C2 A0 gives 0x02, then
  // (0x02 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t value = static_cast<unsigned char>(s.front()) & kPayload[length - 1];
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(s[i])) return std::nullopt;
    value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  // C0 A0 would decode to 0x20, but two bytes must encode at least 0x80, so it is not taken for a
  // space.
  if (value < kLeast[length - 1]) return std::nullopt;
  return value;
}

// The Unicode White_Space property, the one header cleaning trims by (Qt's QChar::isSpace).
constexpr bool is_white_space_code_point(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_white_space(std::string_view character) noexcept {
  const auto lead = static_cast<unsigned char>(character.empty() ? 0x80 : character[0]);
  if (character.size() == 1 && lead < 0x80) return is_white_space_code_point(lead);
  const std::optional<char32_t> c = sole_code_point(character);
  return c && is_white_space_code_point(*c);
}

}  // namespace

std::string_view trim_blanks(std::string_view s) noexcept {
  while (!s.empty()) {
    // A stray byte has length 0 and is raised to 1; a sequence cut off by the end is limited to
    // what remains. Neither decodes, so trimming stops there.
    const std::size_t length = std::clamp<std::size_t>(sequence_length(s.front()), 1, s.size());
    if (!is_white_space(s.substr(0, length))) break;
    s.remove_prefix(length);
  }
  while (!s.empty()) {
    // Steps back over at most three continuation bytes to find the lead: for "a" followed by E2 80
    // 83, start moves from 3 to 1, and the em space is removed whole.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && is_continuation(s[start])) --start;
    if (!is_white_space(s.substr(start))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

bool trimmed_lower_equals(const Value& v, std::string_view word) {
  if (v.is_null()) return false;
  const Value text = text_form(v);
  const std::string_view s = trim_blanks(text.as_text());
  // Equal sizes keep word[i] in range below.
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Folds only ASCII letters; other bytes must match exactly.
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != word[i]) return false;
  }
  return true;
}

bool is_gap_text(const Value& v) {
  // Texts are interned, so equal texts share their handle and nothing needs to be read.
  static const std::string* const kEmpty = Value::text("").text_handle();
  static const std::string* const kNan = Value::text("nan").text_handle();
  static const std::string* const kNone = Value::text("None").text_handle();
  if (!v.is_text()) return false;
  const std::string* h = v.text_handle();
  return h == kEmpty || h == kNan || h == kNone;
}

Value sentinel_for_column(std::string_view column_name) {
  return Value::text(column_name.find("contract") != std::string_view::npos
                         ? SENTINEL_UNCATEGORIZED
                         : SENTINEL_MISSING_INFO);
}

Value TextForms::operator()(const Value& v) {
  if (v.is_null() || v.is_text()) return v;
  const std::uint32_t id = numbers_.insert(v);
  // A new number's id equals the count of texts so far, so pushing here keeps ids and positions
  // aligned. Nulls and texts return earlier and take no id.
  if (id == texts_.size()) texts_.push_back(text_form(v));
  return texts_[id];
}

}  // namespace corvanta
