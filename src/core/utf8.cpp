/*
 * Checks UTF-8 one sequence at a time: the scan hops over whole words of ASCII, and the decoder
 * measures whatever stopped it, its 0 ending the scan.
 */
#include "core/utf8.h"

namespace corvanta {

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // Must precede the loop, which would otherwise read past the end; n - i cannot wrap while i lies
  // inside the text.
  if (length > n - i) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  // The bit patterns alone would accept C0 80, which decodes to 0, below 0x80, and so is overlong.
  const bool overlong =
      (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

std::size_t invalid_utf8_offset(std::string_view text) {
  const auto is_ascii = [](std::uint64_t word) { return (word & 0x8080808080808080ULL) == 0; };
  std::size_t i = 0;
  // The skip may also stop at an ASCII byte, in a mixed word or a short tail; the decoder then
  // returns 1.
  while ((i = skip_plain_words(text, i, is_ascii)) < text.size()) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

}  // namespace corvanta
