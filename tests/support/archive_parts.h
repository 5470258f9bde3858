#pragma once
// The parts of a zip archive (a saved workbook) as the tests read them: names, sizes, contents.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace corvanta::testing {

// Every part by name, with its content; throws std::runtime_error when the file is no archive.
[[nodiscard]] std::map<std::string, std::string> read_archive_parts(
    const std::filesystem::path& file);

// Every part by name, with its size once unpacked.
[[nodiscard]] std::map<std::string, std::uint64_t> archive_part_sizes(
    const std::filesystem::path& file);

// Writes `parts` as a new archive, each part compressed.
void write_archive(const std::filesystem::path& file,
                   const std::map<std::string, std::string>& parts);

}  // namespace corvanta::testing
