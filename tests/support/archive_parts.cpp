/*
 * Reads and writes whole zip archives for the tests through minizip. Both readers go through
 * each_part, which walks the archive's directory and hands each entry to a callback while the
 * archive is positioned on it; one callback unpacks the content, the other notes the size.
 * Failures surface as std::runtime_error naming the file.
 */
#include "support/archive_parts.h"

#include <unzip.h>
#include <zip.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace corvanta::testing {
namespace {

struct UnzipCloser {
  void operator()(void* archive) const { (void)unzClose(archive); }
};

// Calls `visit(name, info)` on every part, with the archive positioned on it.
void each_part(
    const std::filesystem::path& file,
    const std::function<void(unzFile, const std::string&, const unz_file_info64&)>& visit) {
  // unzOpen64 gives null on failure, and unique_ptr then skips the closer. Otherwise the archive
  // is closed even when `visit` throws.
  const std::unique_ptr<void, UnzipCloser> archive(unzOpen64(file.c_str()));
  if (!archive) throw std::runtime_error(file.string() + " is no zip archive");
  for (int step = unzGoToFirstFile(archive.get()); step == UNZ_OK;
       step = unzGoToNextFile(archive.get())) {
    // The zeroed array and the size less one keep a terminating zero, which minizip leaves out
    // when a name fills the buffer.
    std::array<char, 512> name{};
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.get(), &info, name.data(), name.size() - 1, nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      throw std::runtime_error("cannot list " + file.string());
    }
    visit(archive.get(), name.data(), info);
  }
}

}  // namespace

std::map<std::string, std::string> read_archive_parts(const std::filesystem::path& file) {
  std::map<std::string, std::string> parts;
  each_part(file, [&](unzFile archive, const std::string& name, const unz_file_info64& info) {
    std::string content(info.uncompressed_size, '\0');
    // An empty part passes, as 0 bytes are asked for and 0 returned. Closing is checked too
    // because minizip reports a checksum mismatch there.
    if (unzOpenCurrentFile(archive) != UNZ_OK ||
        unzReadCurrentFile(archive, content.data(), static_cast<unsigned>(content.size())) !=
            static_cast<int>(content.size()) ||
        unzCloseCurrentFile(archive) != UNZ_OK) {
      throw std::runtime_error("cannot read " + name + " of " + file.string());
    }
    parts[name] = std::move(content);
  });
  return parts;
}

std::map<std::string, std::uint64_t> archive_part_sizes(const std::filesystem::path& file) {
  std::map<std::string, std::uint64_t> sizes;
  each_part(file, [&](unzFile, const std::string& name, const unz_file_info64& info) {
    // The size comes from the archive's directory, so nothing is unpacked.
    sizes[name] = info.uncompressed_size;
  });
  return sizes;
}

void write_archive(const std::filesystem::path& file,
                   const std::map<std::string, std::string>& parts) {
  zipFile archive = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (archive == nullptr) throw std::runtime_error("cannot create " + file.string());
  bool written = true;
  for (const auto& [name, content] : parts) {
    // After the first failure `written` stays false and the remaining parts are skipped.
    written = written &&
              zipOpenNewFileInZip64(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
              zipWriteInFileInZip(archive, content.data(), static_cast<unsigned>(content.size())) ==
                  ZIP_OK &&
              zipCloseFileInZip(archive) == ZIP_OK;
  }
  // zipClose stands first so that it runs, and frees the handle, even when a part has failed.
  if (zipClose(archive, nullptr) != ZIP_OK || !written) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace corvanta::testing
