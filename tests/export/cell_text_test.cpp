// A cell's text reads back in a spreadsheet program as the window shows the text. Checked against
// plain versions of the three hands it passes through: Qt's decoder (the window), libxlsxwriter's
// escapes of control characters, and a reader's left-to-right decoding of "_xHHHH_".

#include "export/cell_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {
namespace {

using namespace std::string_literals;

const std::string FFFD = "\xEF\xBF\xBD";

std::string cell_text(std::string_view text) {
  const std::size_t from = first_byte_to_escape(text);
  return from == std::string_view::npos ? std::string(text) : escaped_cell_text(text, from);
}

// What the window shows, in UTF-8.
std::string as_the_window_shows(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

// What libxlsxwriter puts in the file: control characters but tab and line feed as "_x00HH_".
std::string as_the_library_writes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n') {
      static const char* const kHex = "0123456789ABCDEF";
      out += "_x00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      out += '_';
    } else {
      out += c;
    }
  }
  return out;
}

// What a spreadsheet program reads from the file: each "_xHHHH_" (below U+0080 here) as its
// character, found from left to right.
std::string as_a_reader_decodes(std::string_view file_text) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  for (std::size_t i = 0; i < file_text.size();) {
    if (file_text.size() - i >= 7 && file_text.substr(i, 2) == "_x" && hex(file_text[i + 2]) &&
        hex(file_text[i + 3]) && hex(file_text[i + 4]) && hex(file_text[i + 5]) &&
        file_text[i + 6] == '_') {
      const unsigned long code = std::stoul(std::string(file_text.substr(i + 2, 4)), nullptr, 16);
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else {
        out += QString(QChar(static_cast<char16_t>(code))).toUtf8().toStdString();
      }
      i += 7;
    } else {
      out += file_text[i++];
    }
  }
  return out;
}

std::string read_back(std::string_view text) {
  return as_a_reader_decodes(as_the_library_writes(cell_text(text)));
}

TEST(CellText, EachRuleOnItsOwnAndTogether) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases{
      {"Acme", "Acme"},
      {"", ""},
      {"Br\xC3\xB8nn\xC3\xB8y AS", "Br\xC3\xB8nn\xC3\xB8y AS"},
      {"a long plain ASCII name of many words", "a long plain ASCII name of many words"},
      // Invalid UTF-8: one U+FFFD a byte, as the window shows it.
      {"Br\xF8nn\xF8y", "Br" + FFFD + "nn" + FFFD + "y"},
      {"\xED\xA0\x80", FFFD + FFFD + FFFD},
      {"cut \xE2\x82", "cut " + FFFD + FFFD},
      {"\xC0\x80 overlong", FFFD + FFFD + " overlong"},
      {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
      // A literal escape keeps its characters.
      {"Lit_x000D_Name", "Lit_x005F_x000D_Name"},
      {"lower_x00ff_", "lower_x005F_x00ff_"},
      {"_x0041_x0042_", "_x005F_x0041_x005F_x0042_"},
      {"__x0041_", "__x005F_x0041_"},
      // Nothing like an escape: left alone.
      {"_x004_", "_x004_"},
      {"_x00G1_", "_x00G1_"},
      {"_X0041_", "_X0041_"},
      {"_x0041", "_x0041"},
      {"_x0041\t", "_x0041\t"},
      {"snake_case_x", "snake_case_x"},
      // A NUL is escaped; a literal "_x0000_" beside it stays literal.
      {"Nul\0Inside"s, "Nul_x0000_Inside"},
      {"_x0000_\0"s, "_x005F_x0000__x0000_"},
      // An escape right after "_xHHHH" would close it.
      {"_x0041\0"s, "_x005F_x0041_x0000_"},
      {"_x0041\x01", "_x005F_x0041\x01"},
      {"_x0041\r", "_x005F_x0041\r"},
      {"_x0041\xF8", "_x0041" + FFFD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(cell_text(c.text), c.written);
    EXPECT_EQ(read_back(c.text), as_the_window_shows(c.text));
  }
}

// Random texts of the pieces that matter: every one reads back as the window shows it, and one
// that would read back so as it is goes as it is.
TEST(CellText, ReadsBackAsTheWindowShowsIt) {
  // ASCII, with the makings of an escape; control characters; valid and broken UTF-8.
  // clang-format off
  const std::vector<std::string> pieces{
      "_", "x", "0", "4", "d", "F", "g", "A", " ", "Customer ", "_x00",
      std::string(1, '\0'), "\x01", "\t", "\n", "\r",
      "\xF8", "\xC3\xA9", "\xE2\x82\xAC", "\xED\xA0\x80", "\xE2\x82", "\xF0\x9F\x98\x80", "\x80"};
  // clang-format on
  std::mt19937 random(20270103);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int n = 0; n < 50'000; ++n) {
    std::string text;
    for (int k = length(random); k > 0; --k) text += pieces[piece(random)];
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::string shown = as_the_window_shows(text);
    ASSERT_EQ(read_back(text), shown);
    const bool fine_as_it_is = shown == text && text.find('\0') == std::string::npos &&
                               as_a_reader_decodes(as_the_library_writes(text)) == text;
    ASSERT_EQ(first_byte_to_escape(text) == std::string::npos, fine_as_it_is);
  }
}

}  // namespace
}  // namespace corvanta
