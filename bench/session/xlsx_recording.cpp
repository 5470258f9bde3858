/*
 * Captures the libxlsxwriter calls made while a recorder is open and plays them back through the
 * unwrapped functions under a clock. The linker sends the program's calls to the __wrap_
 * functions, which call the library and pass the details to the open Recording, found through one
 * atomic pointer. Workbook, format and sheet handles are replaced by their order of creation, so
 * replay() can resolve them from vectors that it fills in the same order. A workbook has to be
 * created and closed between the recorder's construction and finish().
 */
#include "session/xlsx_recording.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

// The linker's names for the library's own functions behind the wrappers (-Wl,--wrap=NAME sends
// the program's calls of NAME to __wrap_NAME and __real_NAME to the library).
extern "C" {
// Each __real_ name resolves only if its function is on the linker's --wrap list. Recording a
// further function takes a declaration here, a wrapper, a Kind and a case in replay().
lxw_workbook* __real_workbook_new_opt(const char* filename, lxw_workbook_options* options);
lxw_format* __real_workbook_add_format(lxw_workbook* workbook);
void __real_format_set_bold(lxw_format* format);
lxw_worksheet* __real_workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname);
void __real_worksheet_outline_settings(lxw_worksheet* worksheet, uint8_t visible,
                                       uint8_t symbols_below, uint8_t symbols_right,
                                       uint8_t auto_style);
lxw_error __real_worksheet_set_row_opt(lxw_worksheet* worksheet, lxw_row_t row, double height,
                                       lxw_format* format, lxw_row_col_options* options);
lxw_error __real_worksheet_write_number(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                        double number, lxw_format* format);
lxw_error __real_worksheet_write_string(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                        const char* string, lxw_format* format);
lxw_error __real_worksheet_write_blank(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                       lxw_format* format);
lxw_error __real_worksheet_write_boolean(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                         int value, lxw_format* format);
lxw_error __real_workbook_close(lxw_workbook* workbook);
}

namespace corvanta::bench {
namespace {

using Kind = XlsxCall::Kind;

// The recording being made, with the handles of its workbook. Calls from several threads are
// appended in the order they take the lock.
class Recording {
 public:
  void on_new(lxw_workbook* workbook, const lxw_workbook_options* options) {
    const std::lock_guard lock(mutex_);
    // workbook_ stays set after the close, so a second workbook spoils the recording even when the
    // first is already finished. The library call itself has gone through either way.
    if (workbook_ != nullptr) return fail("a second workbook was opened");
    workbook_ = workbook;
    if (options != nullptr) {
      result_.constant_memory = options->constant_memory != 0;
      result_.use_zip64 = options->use_zip64 != 0;
      // Copied into a std::string, so the recording does not depend on the caller's buffer.
      if (options->tmpdir != nullptr) result_.tmpdir = options->tmpdir;
    }
  }

  void on_add_format(lxw_workbook* workbook, lxw_format* format) {
    const std::lock_guard lock(mutex_);
    if (!ours(workbook)) return;
    formats_.push_back(format);
    XlsxCall call{Kind::AddFormat};
    // The position in formats_ is the format's identity from here on: the third format added gets
    // target 2, and replay() finds its own third format there.
    call.target = static_cast<std::uint16_t>(formats_.size() - 1);
    result_.calls.push_back(call);
  }

  void on_set_bold(lxw_format* format) {
    const std::lock_guard lock(mutex_);
    // This call names no workbook, so the format's handle alone tells whether it belongs to the
    // recording.
    const auto found = std::find(formats_.begin(), formats_.end(), format);
    if (found == formats_.end()) return;  // a format of some other workbook
    XlsxCall call{Kind::SetBold};
    call.target = static_cast<std::uint16_t>(found - formats_.begin());
    result_.calls.push_back(call);
  }

  void on_add_sheet(lxw_workbook* workbook, lxw_worksheet* sheet, const char* name) {
    const std::lock_guard lock(mutex_);
    if (!ours(workbook)) return;
    sheets_.push_back(sheet);
    XlsxCall call{Kind::AddSheet};
    call.target = static_cast<std::uint16_t>(sheets_.size() - 1);
    call.text = intern(name != nullptr ? name : "");
    result_.calls.push_back(call);
  }

  // A call on a sheet, with the format and text it passes: recorded when the sheet is one of the
  // recorded workbook's.
  void on_sheet_call(lxw_worksheet* sheet, XlsxCall call, lxw_format* format, const char* text) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(sheets_.begin(), sheets_.end(), sheet);
    if (found == sheets_.end()) return;
    call.target = static_cast<std::uint16_t>(found - sheets_.begin());
    // May mark the recording as failed; the call is still appended, but take() then throws and the
    // result is never handed out.
    call.format = format_index(format);
    if (text != nullptr) call.text = intern(text);
    // Relies on the order of Kind: Number and the kinds after it are cell writes, those before it
    // are not. A new kind that writes no cell has to go before Number.
    if (call.kind >= Kind::Number) ++result_.cells;
    result_.calls.push_back(call);
  }

  void on_close(lxw_workbook* workbook) {
    const std::lock_guard lock(mutex_);
    // The handles are kept but only compared, never dereferenced, so it does not matter that the
    // library frees them on close.
    if (ours(workbook)) closed_ = true;
  }

  // Reports the first failure noted, and checks for a missing workbook or close only when there
  // was none. The result is moved out, so this can be called once.
  [[nodiscard]] XlsxRecording take() {
    const std::lock_guard lock(mutex_);
    if (failure_.empty() && workbook_ == nullptr) failure_ = "no workbook was opened";
    if (failure_.empty() && !closed_) failure_ = "the workbook was not closed";
    if (!failure_.empty()) throw std::runtime_error("xlsx recording: " + failure_);
    return std::move(result_);
  }

 private:
  // The null test matters before a workbook is recorded, when workbook_ is null too and a null
  // argument would match it.
  bool ours(lxw_workbook* workbook) const { return workbook != nullptr && workbook == workbook_; }

  // Expects the caller to hold mutex_, as do the other private helpers; the mutex is not
  // recursive, so locking here would deadlock. Only the first reason is kept.
  void fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
  }

  std::uint16_t format_index(lxw_format* format) {
    if (format == nullptr) return 0;
    const auto found = std::find(formats_.begin(), formats_.end(), format);
    if (found == formats_.end()) {
      fail("a call uses a format made outside the recording");
      return 0;
    }
    // Shifted by one to leave 0 for "no format": the first format gives 1, and replay() subtracts
    // the one again.
    return static_cast<std::uint16_t>(found - formats_.begin() + 1);
  }

  std::uint32_t intern(const char* text) {
    // The index offered is the size of texts before the insertion, and is dropped if the text is
    // known. "Total", "Paid", "Total" give 0, 1, 0, with two entries in texts.
    const auto [at, added] =
        text_index_.try_emplace(text, static_cast<std::uint32_t>(result_.texts.size()));
    if (added) result_.texts.push_back(at->first);
    return at->second;
  }

  std::mutex mutex_;
  XlsxRecording result_;
  lxw_workbook* workbook_ = nullptr;
  bool closed_ = false;
  std::vector<lxw_format*> formats_;
  std::vector<lxw_worksheet*> sheets_;
  std::unordered_map<std::string, std::uint32_t> text_index_;
  std::string failure_;
};

// Null while no recording is open. The wrappers are plain C functions without a context argument,
// so they reach the recording through this pointer.
std::atomic<Recording*> active_recording{nullptr};

// The acquire load pairs with the exchange that published the pointer, so a wrapper on another
// thread sees a fully constructed Recording.
Recording* recording() { return active_recording.load(std::memory_order_acquire); }

void check(lxw_error error, const char* what) {
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error(std::string("replay: ") + what + ": " + lxw_strerror(error));
  }
}

}  // namespace

XlsxRecorder::XlsxRecorder() {
  Recording* expected = nullptr;
  // Succeeds only if the pointer was null, which makes the test and the opening one step when two
  // threads try at once.
  if (!active_recording.compare_exchange_strong(expected, new Recording)) {
    throw std::logic_error("an xlsx recording is already open");
  }
}

// After finish() the pointer is null and the delete does nothing; without finish() the recording
// is dropped.
XlsxRecorder::~XlsxRecorder() { delete active_recording.exchange(nullptr); }

XlsxRecording XlsxRecorder::finish() {
  // The pointer is cleared first, so wrapped calls that start later are no longer recorded; the
  // unique_ptr then frees the recording even when take() throws.
  Recording* open = active_recording.exchange(nullptr);
  if (open == nullptr) throw std::logic_error("the xlsx recording was already finished");
  const std::unique_ptr<Recording> owned(open);
  return owned->take();
}

double replay(const XlsxRecording& recording, const std::filesystem::path& file) {
  lxw_workbook_options options{};
  options.constant_memory = recording.constant_memory ? LXW_TRUE : LXW_FALSE;
  options.use_zip64 = recording.use_zip64 ? LXW_TRUE : LXW_FALSE;
  // The option wants a writable char*, so the text is copied into a local that lives until the
  // function returns.
  std::string tmpdir = recording.tmpdir;
  options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
  std::vector<lxw_format*> formats;
  std::vector<lxw_worksheet*> sheets;
  // Undoes the shift of format_index(): 0 is no format and 3 is formats[2]. The vector is captured
  // by reference because it is still growing during the replay.
  const auto format = [&formats](std::uint16_t index) {
    return index == 0 ? nullptr : formats[index - 1];
  };

  const auto started = std::chrono::steady_clock::now();
  // The __real_ functions bypass the wrappers, so a replay is not recorded and its time holds none
  // of their work.
  lxw_workbook* workbook = __real_workbook_new_opt(file.c_str(), &options);
  if (workbook == nullptr) throw std::runtime_error("replay: cannot start " + file.string());
  try {
    // Calls run in recorded order, so a format or sheet is already in its vector when a later call
    // indexes it.
    for (const XlsxCall& call : recording.calls) {
      switch (call.kind) {
        case Kind::AddFormat:
          formats.push_back(__real_workbook_add_format(workbook));
          if (formats.back() == nullptr) throw std::runtime_error("replay: no format");
          break;
        case Kind::SetBold:
          // target is a plain index, without the shift by one that call.format has.
          __real_format_set_bold(formats[call.target]);
          break;
        case Kind::AddSheet:
          sheets.push_back(
              __real_workbook_add_worksheet(workbook, recording.texts[call.text].c_str()));
          if (sheets.back() == nullptr) throw std::runtime_error("replay: no sheet");
          break;
        case Kind::OutlineSettings:
          __real_worksheet_outline_settings(sheets[call.target], call.flags[0], call.flags[1],
                                            call.flags[2], call.flags[3]);
          break;
        case Kind::SetRowOpt: {
          // Starts zeroed; a row recorded without options has all its flags at 0 and is replayed
          // with this zeroed struct.
          lxw_row_col_options row_options{};
          row_options.hidden = call.flags[0];
          row_options.level = call.flags[1];
          row_options.collapsed = call.flags[2];
          check(__real_worksheet_set_row_opt(sheets[call.target], call.row, call.number,
                                             format(call.format), &row_options),
                "set_row_opt");
          break;
        }
        case Kind::Number:
          check(__real_worksheet_write_number(sheets[call.target], call.row, call.col, call.number,
                                              format(call.format)),
                "write_number");
          break;
        case Kind::String:
          check(__real_worksheet_write_string(sheets[call.target], call.row, call.col,
                                              recording.texts[call.text].c_str(),
                                              format(call.format)),
                "write_string");
          break;
        case Kind::Blank:
          check(__real_worksheet_write_blank(sheets[call.target], call.row, call.col,
                                             format(call.format)),
                "write_blank");
          break;
        case Kind::Boolean:
          check(__real_worksheet_write_boolean(sheets[call.target], call.row, call.col,
                                               call.flags[0], format(call.format)),
                "write_boolean");
          break;
      }
    }
  } catch (...) {
    (void)__real_workbook_close(workbook);
    // The workbook is closed first to release it, and the result of that close is ignored so that
    // the original error reaches the caller.
    throw;
  }
  // Stands outside the try block, so a failing close is not followed by a second one on a freed
  // workbook. It belongs in the measured time because the library assembles the file here.
  check(__real_workbook_close(workbook), "close");
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

bool same_size(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const auto size_a = std::filesystem::file_size(a, ec);
  if (ec) return false;
  const auto size_b = std::filesystem::file_size(b, ec);
  if (ec) return false;
  // The sizes are unsigned, so the smaller is taken from the larger to keep the difference from
  // wrapping. Sizes 10000 and 10064 still count as the same, 10000 and 10065 do not.
  const auto difference = size_a > size_b ? size_a - size_b : size_b - size_a;
  // The document properties carry the time of creation; nothing else may differ.
  return difference <= 64;
}

}  // namespace corvanta::bench

// ---- The wrappers: each passes the call through, then records it if a recording is open. ----

namespace {

using corvanta::bench::Kind;
using corvanta::bench::XlsxCall;

// Records a call on a sheet that succeeded, while a recording is open.
void record(lxw_error error, lxw_worksheet* sheet, const XlsxCall& call, lxw_format* format,
            const char* text = nullptr) {
  auto* open = corvanta::bench::recording();
  // A call that the library refused is left out, since replaying it would make check() throw.
  if (open != nullptr && error == LXW_NO_ERROR) open->on_sheet_call(sheet, call, format, text);
}

XlsxCall cell_call(Kind kind, lxw_row_t row, lxw_col_t col) {
  XlsxCall call{kind};
  call.row = row;
  call.col = col;
  return call;
}

}  // namespace

extern "C" {

lxw_workbook* __wrap_workbook_new_opt(const char* filename, lxw_workbook_options* options) {
  lxw_workbook* workbook = __real_workbook_new_opt(filename, options);
  // Runs after the library call because the handle exists only then. A failed creation is not
  // recorded, and finish() then reports that no workbook was opened.
  if (auto* open = corvanta::bench::recording(); open != nullptr && workbook != nullptr) {
    open->on_new(workbook, options);
  }
  return workbook;
}

lxw_format* __wrap_workbook_add_format(lxw_workbook* workbook) {
  lxw_format* format = __real_workbook_add_format(workbook);
  if (auto* open = corvanta::bench::recording(); open != nullptr && format != nullptr) {
    open->on_add_format(workbook, format);
  }
  return format;
}

void __wrap_format_set_bold(lxw_format* format) {
  __real_format_set_bold(format);
  if (auto* open = corvanta::bench::recording()) open->on_set_bold(format);
}

lxw_worksheet* __wrap_workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname) {
  lxw_worksheet* sheet = __real_workbook_add_worksheet(workbook, sheetname);
  if (auto* open = corvanta::bench::recording(); open != nullptr && sheet != nullptr) {
    open->on_add_sheet(workbook, sheet, sheetname);
  }
  return sheet;
}

void __wrap_worksheet_outline_settings(lxw_worksheet* worksheet, uint8_t visible,
                                       uint8_t symbols_below, uint8_t symbols_right,
                                       uint8_t auto_style) {
  __real_worksheet_outline_settings(worksheet, visible, symbols_below, symbols_right, auto_style);
  XlsxCall call{Kind::OutlineSettings};
  call.flags[0] = visible;
  call.flags[1] = symbols_below;
  call.flags[2] = symbols_right;
  call.flags[3] = auto_style;
  // The library function returns nothing, so the call is recorded as a success.
  record(LXW_NO_ERROR, worksheet, call, nullptr);
}

lxw_error __wrap_worksheet_set_row_opt(lxw_worksheet* worksheet, lxw_row_t row, double height,
                                       lxw_format* format, lxw_row_col_options* options) {
  const lxw_error error = __real_worksheet_set_row_opt(worksheet, row, height, format, options);
  XlsxCall call{Kind::SetRowOpt};
  call.row = row;
  call.number = height;
  // The flags follow the order in which replay() reads them back: hidden, level, collapsed.
  // Without options they keep their zeros.
  if (options != nullptr) {
    call.flags[0] = options->hidden;
    call.flags[1] = options->level;
    call.flags[2] = options->collapsed;
  }
  record(error, worksheet, call, format);
  return error;
}

lxw_error __wrap_worksheet_write_number(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                        double number, lxw_format* format) {
  const lxw_error error = __real_worksheet_write_number(worksheet, row, col, number, format);
  XlsxCall call = cell_call(Kind::Number, row, col);
  call.number = number;
  record(error, worksheet, call, format);
  return error;
}

lxw_error __wrap_worksheet_write_string(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                        const char* string, lxw_format* format) {
  const lxw_error error = __real_worksheet_write_string(worksheet, row, col, string, format);
  // A null string is recorded as an empty one, because a null text tells on_sheet_call() that the
  // call has none.
  record(error, worksheet, cell_call(Kind::String, row, col), format,
         string != nullptr ? string : "");
  return error;
}

lxw_error __wrap_worksheet_write_blank(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                       lxw_format* format) {
  const lxw_error error = __real_worksheet_write_blank(worksheet, row, col, format);
  record(error, worksheet, cell_call(Kind::Blank, row, col), format);
  return error;
}

lxw_error __wrap_worksheet_write_boolean(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                         int value, lxw_format* format) {
  const lxw_error error = __real_worksheet_write_boolean(worksheet, row, col, value, format);
  XlsxCall call = cell_call(Kind::Boolean, row, col);
  // Reduced to 0 or 1 because a flag has only eight bits: 256 is true as an int but would be
  // stored as 0.
  call.flags[0] = value != 0 ? 1 : 0;
  record(error, worksheet, call, format);
  return error;
}

lxw_error __wrap_workbook_close(lxw_workbook* workbook) {
  // Noted before the call: the library frees the workbook.
  if (auto* open = corvanta::bench::recording()) open->on_close(workbook);
  return __real_workbook_close(workbook);
}

}  // extern "C"
