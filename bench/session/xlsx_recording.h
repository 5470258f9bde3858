#pragma once
// The export floor: the libxlsxwriter calls an export makes, recorded as they pass through to the
// library, then replayed into a fresh workbook with bare library calls. The replay's time is what
// libxlsxwriter alone needs to write exactly the cells the export wrote.
//
// The session binary is linked with -Wl,--wrap for each call src/export/workbook.cpp makes (the
// list is in bench/CMakeLists.txt); the wrappers record only while a recorder is open and pass
// every call through unchanged. A call the export makes that the list lacks is not replayed;
// same_size() tells when the replayed workbook came out different from the export's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvanta::bench {

// One recorded library call, the handles replaced by indexes.
struct XlsxCall {
  enum class Kind : std::uint8_t {
    AddFormat,
    SetBold,
    AddSheet,
    OutlineSettings,
    SetRowOpt,
    Number,
    String,
    Blank,
    Boolean,
  };
  Kind kind;
  // Index of the sheet or (AddFormat, SetBold) of the format the call acts on.
  std::uint16_t target = 0;
  // Format of a cell or row: 0 for none, else 1 + its index.
  std::uint16_t format = 0;
  std::uint16_t col = 0;
  std::uint32_t row = 0;
  // Cell value, or row height.
  double number = 0.0;
  // Index into XlsxRecording::texts of a string cell or a sheet name.
  std::uint32_t text = 0;
  // Row options (hidden, level, collapsed) or outline settings (visible, symbols below, symbols
  // right, auto style); a boolean cell's value in flags[0].
  std::uint8_t flags[4] = {};
};

// One workbook, from its creation to its close.
struct XlsxRecording {
  bool constant_memory = false;
  bool use_zip64 = false;
  std::string tmpdir;  // empty: the library's default
  std::vector<XlsxCall> calls;
  std::vector<std::string> texts;
  std::size_t cells = 0;  // number, string, blank and boolean writes
};

// Records every wrapped call of the process while it is open (one at a time); finish() returns
// what was recorded and throws std::runtime_error unless that is exactly one closed workbook.
class XlsxRecorder {
 public:
  XlsxRecorder();
  ~XlsxRecorder();
  XlsxRecorder(const XlsxRecorder&) = delete;
  XlsxRecorder& operator=(const XlsxRecorder&) = delete;

  [[nodiscard]] XlsxRecording finish();
};

// Writes the recording into `file` with bare library calls; returns the milliseconds from
// creating the workbook to after its close. Throws std::runtime_error when a call fails.
[[nodiscard]] double replay(const XlsxRecording& recording, const std::filesystem::path& file);

// Whether two workbooks have the same size to within their timestamps' worth of bytes.
[[nodiscard]] bool same_size(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace corvanta::bench
