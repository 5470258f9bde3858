#pragma once
// How a failed export's standard error names the workbook it removed: the file written under a
// temporary name beside the final one, "<final>.<six letters or digits>.part".

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace corvanta::testing {

inline bool is_unfinished_name_of(const std::string& name,
                                  const std::filesystem::path& final_file) {
  const std::string stem = final_file.string() + ".";
  const std::string suffix = ".part";
  if (name.size() != stem.size() + 6 + suffix.size() || !name.starts_with(stem) ||
      !name.ends_with(suffix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()),
                     name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

// "Export failed: removed the incomplete workbook <final>.XXXXXX.part"
inline bool says_unfinished_removed(const std::string& line,
                                    const std::filesystem::path& final_file) {
  const std::string prefix = "Export failed: removed the incomplete workbook ";
  return line.starts_with(prefix) && is_unfinished_name_of(line.substr(prefix.size()), final_file);
}

}  // namespace corvanta::testing
