#pragma once
// The text a cell is given, so that a spreadsheet program reads back what the window shows.
//
// XLSX readers decode "_xHHHH_" (H a hex digit) in a cell's text as the character U+HHHH, and
// libxlsxwriter writes every control character but tab and line feed in that form. So, before a
// text reaches the library:
// - each byte that begins no valid UTF-8 sequence becomes U+FFFD, as the window shows it (the
//   sheet's XML must be UTF-8, or the workbook is broken);
// - an underscore that would begin an "_xHHHH_" in what the reader sees (a literal one, or one
//   that an escape right after "_xHHHH" would close) is written "_x005F_", the escaped underscore;
// - a NUL is written "_x0000_", since the library would take it for the text's end.
// Every other byte is left as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

// Offset of the first byte from which `text` must be written otherwise, or npos for a text that
// goes as it is: nearly every one, found in one cheap pass.
[[nodiscard]] std::size_t first_byte_to_escape(std::string_view text);

// `text` as its cell gets it; `from` is first_byte_to_escape(text), not npos.
[[nodiscard]] std::string escaped_cell_text(std::string_view text, std::size_t from);

}  // namespace corvanta
