#pragma once
// UTF-8 as the window reads it (Qt's decoder): a byte that begins no valid sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a code point past
// U+10FFFF) is one U+FFFD, and reading goes on at the next byte.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvanta {

// The length (1 to 4) of the valid sequence that begins at text[i], or 0 when none does there.
// `i` must lie inside `text`.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// From `from` on, in steps of eight bytes, the offset of the first eight that `is_plain` (given
// them as one word) turns down, or of the last bytes, too few for a word: the fast path of a scan
// over text that is nearly all plain ASCII.
template <typename IsPlainWord>
[[nodiscard]] std::size_t skip_plain_words(std::string_view text, std::size_t from,
                                           IsPlainWord is_plain) {
  while (text.size() - from >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + from, sizeof word);
    if (!is_plain(word)) break;
    from += sizeof word;
  }
  return from;
}

// Offset of the first byte of `text` that begins no valid sequence, or npos.
[[nodiscard]] std::size_t invalid_utf8_offset(std::string_view text);

// U+FFFD in UTF-8: what each such byte reads as.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace corvanta
