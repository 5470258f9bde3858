#pragma once
// Small text rules the analytics share: trimming, the terminated-status test, the null-like texts
// of healing and the sentinel a key column takes.

#include <string_view>

#include "table/value.h"

namespace corvanta {

// `s` without surrounding white space.
[[nodiscard]] std::string_view trim_blanks(std::string_view s) noexcept;

// The text form of `v`, trimmed and lower-cased, equals `word` (a lower-case word). Nulls never.
[[nodiscard]] bool trimmed_lower_equals(const Value& v, std::string_view word);

// A line or billing row whose status is "terminated" (trimmed, any case).
[[nodiscard]] inline bool is_terminated(const Value& status) {
  return trimmed_lower_equals(status, "terminated");
}

// The texts healing treats as gaps, compared as they stand: "", "nan", "None".
[[nodiscard]] bool is_gap_text(const Value& v) noexcept;

// The sentinel of a key column: "Uncategorized" when its name contains "contract", else
// "Missing Info".
[[nodiscard]] Value sentinel_for_column(std::string_view column_name);

}  // namespace corvanta
