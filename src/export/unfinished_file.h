#pragma once
// A file written under a temporary name beside its final one, and renamed to the final name only
// once it is whole: a failed write or a killed process never leaves a broken file under that name.

#include <filesystem>

namespace corvanta {

class UnfinishedFile {
 public:
  // Creates "<final file name>.<six letters or digits>.part" in the final name's folder, as a new
  // empty file (never one that exists). Fails with an ExportError ("Cannot create <final>: ...")
  // when the folder is missing or not writable, or when the final name is already taken.
  explicit UnfinishedFile(std::filesystem::path final_path);
  // Removes the file unless it was put in place.
  ~UnfinishedFile();
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;
  UnfinishedFile(UnfinishedFile&&) = delete;
  UnfinishedFile& operator=(UnfinishedFile&&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] const std::filesystem::path& final_path() const { return final_path_; }

  // Flushes the file to the disk and renames it to the final name. Never replaces what another
  // program put there meanwhile: then it fails with an ExportError and leaves both files alone.
  // (A file system with neither a no-replace rename nor hard links gets a check of the name
  // right before the rename, which cannot see a file that appears in between.)
  void put_in_place();
  // Removes the file now; false (and the file stays) when that fails, with the reason in `error`.
  bool remove(std::error_code& error) noexcept;

 private:
  std::filesystem::path final_path_;
  std::filesystem::path path_;
  bool present_ = false;
};

}  // namespace corvanta
