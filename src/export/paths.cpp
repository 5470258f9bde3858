/*
 * Answers questions about file names through the error_code overloads, so a failed lookup yields a
 * result instead of a filesystem exception.
 */
#include "export/paths.h"

#include <system_error>

namespace corvanta {

std::string shown_path(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  return ec ? file.string() : absolute.string();
}

bool name_taken(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling one still counts as taken.
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

std::string system_text(int cause) { return std::generic_category().message(cause); }

std::string cannot_create_reason(const std::filesystem::path& file, int cause) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return "a folder of that name is in the way.";
  const std::filesystem::path parent = file.parent_path();
  // An empty parent means a bare file name, which has no folder to report.
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
    return "the folder " + shown_path(parent) + " does not exist.";
  }
  return cause != 0 ? system_text(cause) : "it cannot be created.";
}

}  // namespace corvanta
