#include "dialogs/rich_text.h"

namespace corvanta {

QString plain_in_rich_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

}  // namespace corvanta
