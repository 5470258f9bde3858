#pragma once
// Sends one of the standard streams into a file until finish() (or destruction) puts it back, so
// a test can read the lines the program printed.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::testing {

class StreamToFile {
 public:
  StreamToFile(std::FILE* stream, std::filesystem::path file)
      : stream_(stream), file_(std::move(file)) {
    std::fflush(stream_);
    saved_ = dup(fileno(stream_));
    const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved_ < 0 || fd < 0) throw std::runtime_error("cannot redirect a standard stream");
    dup2(fd, fileno(stream_));
    close(fd);
  }
  ~StreamToFile() { restore(); }
  StreamToFile(const StreamToFile&) = delete;
  StreamToFile& operator=(const StreamToFile&) = delete;

  [[nodiscard]] std::vector<std::string> finish() {
    restore();
    std::ifstream in(file_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stream_);
    dup2(saved_, fileno(stream_));
    close(saved_);
    saved_ = -1;
  }

  std::FILE* stream_;
  std::filesystem::path file_;
  int saved_ = -1;
};

}  // namespace corvanta::testing
