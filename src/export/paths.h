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

// Why `file` cannot be created, for the errno `cause` (0: unknown): a folder in its place, a
// missing folder above it, or the system's text.
[[nodiscard]] std::string cannot_create_reason(const std::filesystem::path& file, int cause);

}  // namespace corvanta
