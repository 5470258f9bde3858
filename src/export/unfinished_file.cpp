#include "export/unfinished_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "export/export_error.h"
#include "export/paths.h"

namespace corvanta {
namespace {

// ".<six letters or digits>.part"
std::string random_suffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix = ".xxxxxx.part";
  for (std::size_t i = 1; i <= 6; ++i) suffix[i] = kLetters[pick(source)];
  return suffix;
}

std::string create_failure(const std::filesystem::path& final_path, int cause) {
  return "Cannot create " + shown_path(final_path) + ": " + cannot_create_reason(final_path, cause);
}

// Errors of a file system that makes no hard links.
bool links_refused(int cause) { return cause == EPERM || cause == EOPNOTSUPP || cause == ENOSYS; }

// Renames `from` to `to` unless `to` exists; false when it does. Where the file system has no
// atomic no-replace rename, a hard link under the new name does the same (it fails when the name
// is taken), and the old name is then removed. Only where links are refused too is the name
// checked and then renamed, which a file appearing in between would not survive.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throw std::system_error(errno, std::generic_category());
  if (::link(from.c_str(), to.c_str()) == 0) {
    // The workbook is in place; should the old name stay, its ".part" says what it is.
    (void)::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (!links_refused(errno)) throw std::system_error(errno, std::generic_category());
  if (name_taken(to)) return false;
  std::filesystem::rename(from, to);
  return true;
}

// The data on the disk before the name points at it, so that a crash of the machine does not
// leave an empty file under the final name either.
void flush_to_disk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  const int synced = ::fsync(fd);
  const int cause = errno;
  ::close(fd);
  if (synced != 0) throw std::system_error(cause, std::generic_category());
}

}  // namespace

UnfinishedFile::UnfinishedFile(std::filesystem::path final_path)
    : final_path_(std::move(final_path)) {
  if (name_taken(final_path_)) {
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(final_path_, ec);
    throw ExportError("Cannot create " + shown_path(final_path_) + ": a " +
                      (folder ? "folder" : "file") + " of that name is in the way.");
  }
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::filesystem::path candidate = final_path_;
    candidate += random_suffix();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      path_ = std::move(candidate);
      present_ = true;
      return;
    }
    if (errno != EEXIST) throw ExportError(create_failure(final_path_, errno));
  }
  throw ExportError(create_failure(final_path_, EEXIST));
}

UnfinishedFile::~UnfinishedFile() {
  std::error_code ec;
  (void)remove(ec);
}

void UnfinishedFile::put_in_place() {
  try {
    flush_to_disk(path_);
    if (!rename_without_replacing(path_, final_path_)) {
      throw ExportError("Cannot save " + shown_path(final_path_) +
                        ": a file of that name appeared while the workbook was written; it was "
                        "left as it is.");
    }
  } catch (const std::system_error& error) {
    throw ExportError("Cannot save " + shown_path(final_path_) + ": " + error.code().message());
  }
  present_ = false;
}

bool UnfinishedFile::remove(std::error_code& error) noexcept {
  if (!present_) return true;
  present_ = !std::filesystem::remove(path_, error) && error;
  return !present_;
}

}  // namespace corvanta
