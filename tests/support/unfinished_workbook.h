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

// "Export failed: <reason> Removed the incomplete workbook <final>.XXXXXX.part", with `reason`
// somewhere in the reason when given.
inline bool says_unfinished_removed(const std::string& line,
                                    const std::filesystem::path& final_file,
                                    const std::string& reason = {}) {
  const std::string prefix = "Export failed: ";
  const std::string removed = " Removed the incomplete workbook ";
  const std::size_t at = line.rfind(removed);
  if (!line.starts_with(prefix) || at == std::string::npos || at <= prefix.size()) return false;
  const std::string said = line.substr(prefix.size(), at - prefix.size());
  return said.find(reason) != std::string::npos &&
         is_unfinished_name_of(line.substr(at + removed.size()), final_file);
}

}  // namespace corvanta::testing
