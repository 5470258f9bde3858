#include "analytics/text_checks.h"

#include "core/definitions.h"

namespace corvanta {

std::string_view trim_blanks(std::string_view s) noexcept {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(kBlanks);
  return s.substr(begin, end - begin + 1);
}

bool trimmed_lower_equals(const Value& v, std::string_view word) {
  if (v.is_null()) return false;
  const Value text = text_form(v);
  const std::string_view s = trim_blanks(text.as_text());
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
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
  if (id == texts_.size()) texts_.push_back(text_form(v));
  return texts_[id];
}

}  // namespace corvanta
