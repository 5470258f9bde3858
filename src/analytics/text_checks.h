#pragma once
// Small text rules the analytics share: trimming, the terminated-status test, the null-like texts
// of healing and the sentinel a key column takes.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "core/task_pool.h"
#include "table/value.h"
#include "table/value_index.h"

namespace corvanta {

// `s` (UTF-8) without surrounding white space: the characters of the Unicode White_Space
// property, as header cleaning trims them (the no-break and em spaces included).
[[nodiscard]] std::string_view trim_blanks(std::string_view s) noexcept;

// The text form of `v`, trimmed and lower-cased, equals `word` (a lower-case word). Nulls never.
[[nodiscard]] bool trimmed_lower_equals(const Value& v, std::string_view word);

// A line or billing row whose status is "terminated" (trimmed, any case).
[[nodiscard]] inline bool is_terminated(const Value& status) {
  return trimmed_lower_equals(status, "terminated");
}

// The texts healing treats as gaps, compared as they stand: "", "nan", "None".
[[nodiscard]] bool is_gap_text(const Value& v);

// The sentinel of a key column: "Uncategorized" when its name contains "contract", else
// "Missing Info".
[[nodiscard]] Value sentinel_for_column(std::string_view column_name);

// text_form, with the text of each distinct number made only once (ids and keys repeat a lot).
class TextForms {
 public:
  [[nodiscard]] Value operator()(const Value& v);

 private:
  // Keyed by exact value: 2 and 2.0 are one key but have different texts.
  ValueIndex numbers_{ValueMatch::Exact};
  std::vector<Value> texts_;
};

// `test` of the text form of every cell (null for a null cell), asked once per distinct text:
// statuses, items and flags repeat a lot, and reading a text costs more than looking it up.
// A long column is split into parts tested side by side, so `test` must only read.
template <typename Test>
[[nodiscard]] std::vector<char> test_texts(const std::vector<Value>& cells, Test&& test) {
  std::vector<char> out(cells.size());
  const auto test_rows = [&cells, &test, &out](std::size_t from, std::size_t to) {
    ValueIndex seen{ValueMatch::Exact};  // 1 and 1.0 have different texts
    std::vector<char> answers;
    for (std::size_t r = from; r < to; ++r) {
      const std::uint32_t id = seen.insert(cells[r]);
      if (id == answers.size()) answers.push_back(test(text_form(cells[r])) ? 1 : 0);
      out[r] = answers[id];
    }
  };
  // Each part keeps its own answers, so parts are large enough for the repeats to pay off.
  for_each_part(cells.size(), test_rows, std::size_t{1} << 17);
  return out;
}

}  // namespace corvanta
