#include "dialogs/rich_text.h"

#include <QTextDocument>

namespace corvanta {

QString plain_in_rich_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

QString plain_tooltip(const QString& text) {
  // White space kept as written: names are joined by two blanks either side of the slash.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

}  // namespace corvanta
