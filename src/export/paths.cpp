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
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

std::string system_text(int cause) { return std::generic_category().message(cause); }

}  // namespace corvanta
