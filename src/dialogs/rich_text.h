#pragma once
// Data texts placed into rich-text labels and tooltips: shown literally, never read as markup.

#include <QString>
#include <string_view>

namespace corvanta {

[[nodiscard]] QString plain_in_rich_text(std::string_view text);

// A tooltip that shows `text` as written. Qt renders a tooltip that looks like markup as rich
// text, so such a text is handed over as the rich text of its plain letters; any other text
// stays as it is.
[[nodiscard]] QString plain_tooltip(const QString& text);

}  // namespace corvanta
