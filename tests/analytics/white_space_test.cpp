// The analytics trim by the same white space as header cleaning, which trims with Qt.

#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <string>

#include "analytics/text_checks.h"

namespace corvanta {
namespace {

TEST(TrimBlanks, TrimsExactlyTheCodePointsQtCallsSpace) {
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates have no UTF-8 form
    // QString::fromUcs4 would drop a leading U+FEFF as a byte-order mark.
    const std::string encoded = QStringView(QChar::fromUcs4(c)).toUtf8().toStdString();
    const std::string padded = encoded + "x" + encoded;
    const bool trimmed = trim_blanks(padded) == "x";
    ASSERT_EQ(trimmed, QChar::isSpace(c)) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace corvanta
