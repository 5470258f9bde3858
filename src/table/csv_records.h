#pragma once
// The records of a stretch of CSV text as raw field texts, read physical line by physical line
// so that a failure can name its line. Internal to the CSV reader.

#include <csv.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::csv {

// Every cell of a stretch, row by row, in one buffer: cell k is bytes[ends[k-1], ends[k]).
// Unescaping only shrinks a field, so the stretch's size bounds the buffer and it never moves.
struct RawCells {
  std::string bytes;
  std::vector<std::size_t> ends;

  [[nodiscard]] std::string_view cell(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(bytes).substr(begin, ends[k] - begin);
  }
  void push(const char* data, std::size_t length) {
    bytes.append(data, length);
    ends.push_back(bytes.size());
  }
};

// Reads the records of one stretch of a file. The stretch of the header row starts the file; every
// other stretch starts on a line where no quoted field is open, so its reader starts afresh and
// reads exactly what one reader of the whole file would read there, failures included.
class RecordReader {
 public:
  // For the stretch that starts the file: its first record is the header.
  explicit RecordReader(std::string_view source);
  // For a later stretch, once the header is known to have `width` columns.
  RecordReader(std::string_view source, std::size_t width);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Room for the cells of `bytes` bytes of text in `lines` lines, made before reading them.
  void reserve(std::size_t bytes, std::size_t lines);

  // Reads the lines of text[pos, end), the first being line `line` of the file, and stops early
  // after a failure or, with `until_header`, after the line that completes the header row.
  // Returns where it stopped: a line start, or `end`. Calls continue where the last one stopped.
  std::size_t read_lines(std::string_view text, std::size_t pos, std::size_t end, std::size_t line,
                         bool until_header);
  // At the end of the file: a quoted field still open is a failure, named by the line after the
  // file's last complete row: this reader's, else `earlier_row_line` (0 for none).
  void finish(std::size_t earlier_row_line);

  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] bool have_header() const { return have_header_; }
  // The line of this stretch's last complete row; 0 while it has none.
  [[nodiscard]] std::size_t last_row_line() const { return last_row_line_; }
  // The line after the last one read.
  [[nodiscard]] std::size_t next_line() const { return line_ + 1; }
  [[nodiscard]] std::vector<std::string>& header() { return header_; }
  [[nodiscard]] RawCells& cells() { return cells_; }
  [[nodiscard]] std::size_t rows() const { return rows_; }
  [[nodiscard]] std::size_t width() const { return width_; }

  // libcsv's callbacks.
  void field(const char* data, std::size_t length);
  void row_end();

 private:
  void fail(std::string message);
  void reserve_rows();

  std::string_view source_;
  csv_parser parser_{};
  bool have_header_ = false;
  std::vector<std::string> header_;
  std::size_t width_ = 0;
  std::size_t size_hint_ = 0;
  std::size_t line_hint_ = 0;
  RawCells cells_;
  std::size_t field_in_row_ = 0;
  std::size_t rows_ = 0;
  std::size_t line_ = 1;
  std::size_t last_row_line_ = 0;
  bool in_quotes_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace corvanta::csv
