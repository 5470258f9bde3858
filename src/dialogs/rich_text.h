#pragma once
// Data texts placed into rich-text labels: shown literally, never read as markup.

#include <QString>
#include <string_view>

namespace corvanta {

[[nodiscard]] QString plain_in_rich_text(std::string_view text);

}  // namespace corvanta
