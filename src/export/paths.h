#pragma once
// File names as the export's messages show them and as it finds them taken.

#include <filesystem>
#include <string>

namespace corvanta {

// The absolute form of `file`, or `file` itself when that cannot be made.
[[nodiscard]] std::string shown_path(const std::filesystem::path& file);

// Whether something holds the name: a file, a folder, or a link, even one that leads nowhere.
[[nodiscard]] bool name_taken(const std::filesystem::path& file);

// The system's text for an errno ("No space left on device").
[[nodiscard]] std::string system_text(int cause);

}  // namespace corvanta
