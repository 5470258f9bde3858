#include "export/cell_text.h"

#include <cstdint>

#include "core/utf8.h"

namespace corvanta {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

constexpr bool has_zero_byte(std::uint64_t word) {
  return ((word - kOnes) & ~word & kHighBits) != 0;
}

// Neither a NUL, an underscore nor a byte above ASCII among the eight.
bool is_plain_word(std::uint64_t word) {
  return (word & kHighBits) == 0 && !has_zero_byte(word) && !has_zero_byte(word ^ (kOnes * '_'));
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Control characters that reach the file as an "_xHHHH_": the NUL by our hand, the others by the
// library's.
bool is_written_escaped(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && c != '\t' && c != '\n';
}

// Whether the underscore at text[i] begins "_xHHHH" followed by an underscore or by a character
// written as an escape, which would end the sequence.
bool begins_escape_sequence(std::string_view text, std::size_t i) {
  if (text.size() - i < 7 || text[i + 1] != 'x') return false;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!is_hex_digit(text[k])) return false;
  }
  return text[i + 6] == '_' || is_written_escaped(text[i + 6]);
}

constexpr std::string_view kEscapedNul = "_x0000_";
constexpr std::string_view kEscapedUnderscore = "_x005F_";

}  // namespace

std::size_t first_byte_to_escape(std::string_view text) {
  std::size_t i = 0;
  while ((i = skip_plain_words(text, i, is_plain_word)) < text.size()) {
    const char c = text[i];
    if (c == '\0') return i;
    if (c == '_') {
      if (begins_escape_sequence(text, i)) return i;
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string escaped_cell_text(std::string_view text, std::size_t from) {
  std::string out;
  out.reserve(text.size() + 16);
  out.append(text.substr(0, from));
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\0') {
      out.append(kEscapedNul);
      ++i;
    } else if (c == '_' && begins_escape_sequence(text, i)) {
      out.append(kEscapedUnderscore);
      ++i;
    } else if (const std::size_t length = utf8_sequence_length(text, i); length == 0) {
      out.append(kReplacementCharacter);
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace corvanta
