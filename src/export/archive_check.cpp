#include "export/archive_check.h"

#include <expat.h>
#include <unzip.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/task_pool.h"

namespace corvanta {
namespace {

struct ArchiveCloser {
  void operator()(void* archive) const noexcept { (void)unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

struct ParserFreer {
  void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserFreer>;

Archive open_archive(const std::filesystem::path& file) { return Archive(unzOpen64(file.c_str())); }

struct Entry {
  std::string name;
  ZPOS64_T position = 0;  // in the central directory, for unzSetOffset64
};

constexpr std::string_view kSheetPrefix = "xl/worksheets/sheet";
constexpr std::string_view kSheetSuffix = ".xml";

// The 1-based number N of "xl/worksheets/sheetN.xml", or 0 for any other part.
std::size_t sheet_number(std::string_view name) {
  if (!name.starts_with(kSheetPrefix) || !name.ends_with(kSheetSuffix)) return 0;
  const std::string_view digits =
      name.substr(kSheetPrefix.size(), name.size() - kSheetPrefix.size() - kSheetSuffix.size());
  std::size_t number = 0;
  for (const char d : digits) {
    if (d < '0' || d > '9') return 0;
    number = number * 10 + static_cast<std::size_t>(d - '0');
  }
  return number;
}

bool is_xml(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// ---- Pieces of a part, each parsed on its own --------------------------------------------------
//
// A large sheet is parsed in pieces side by side. Each piece after the first starts at a row, so
// it is whole rows within <sheetData> (the first piece is the head and the first rows, the last
// the last rows and the tail); wrapped in what encloses it, each piece is a document of its own.
// A part is whole exactly when every one of its pieces is.

enum class PieceKind { Whole, First, Middle, Last };

struct Piece {
  std::string text;
  PieceKind kind = PieceKind::Whole;
};

struct PieceCheck {
  SheetTally found;
  std::optional<std::string> error;  // the parser's reason
};

void count_element(void* user_data, const XML_Char* name, const XML_Char** /*attributes*/) {
  SheetTally& found = *static_cast<SheetTally*>(user_data);
  if (name[0] == 'c' && name[1] == '\0') {
    ++found.cells;
  } else if (std::strcmp(name, "row") == 0) {
    ++found.rows;
  }
}

// Feeds `text` to the parser in slices: the parser copies what it is given into a buffer of its
// own, which then stays the size of a slice.
bool parse_in_slices(XML_Parser parser, std::string_view text, bool is_final) {
  constexpr std::size_t kSlice = std::size_t{1} << 16;
  do {
    const std::string_view slice = text.substr(0, kSlice);
    text.remove_prefix(slice.size());
    const XML_Bool last = is_final && text.empty() ? XML_TRUE : XML_FALSE;
    if (XML_Parse(parser, slice.data(), static_cast<int>(slice.size()), last) == XML_STATUS_ERROR) {
      return false;
    }
  } while (!text.empty());
  return true;
}

PieceCheck parse_piece(const Piece& piece) {
  const bool opened_before = piece.kind == PieceKind::Middle || piece.kind == PieceKind::Last;
  const bool closed_after = piece.kind == PieceKind::First || piece.kind == PieceKind::Middle;
  const std::string_view texts[] = {
      piece.kind == PieceKind::Last ? "<worksheet>" : "",
      opened_before ? "<sheetData>" : "",
      piece.text,
      closed_after ? "</sheetData>" : "",
      piece.kind == PieceKind::First ? "</worksheet>" : "",
  };
  PieceCheck check;
  const Parser parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  XML_SetUserData(parser.get(), &check.found);
  XML_SetStartElementHandler(parser.get(), &count_element);
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    if (!parse_in_slices(parser.get(), texts[t], t + 1 == std::size(texts))) {
      check.error = XML_ErrorString(XML_GetErrorCode(parser.get()));
      return check;
    }
  }
  return check;
}

// ---- One part read through ---------------------------------------------------------------------

// A part of the archive, opened on a handle of its own and read in order.
class PartReader {
 public:
  PartReader(const std::filesystem::path& file, const Entry& entry)
      : archive_(open_archive(file)),
        open_(archive_ && unzSetOffset64(archive_.get(), entry.position) == UNZ_OK &&
              unzOpenCurrentFile(archive_.get()) == UNZ_OK) {}
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;
  ~PartReader() {
    if (open_) (void)unzCloseCurrentFile(archive_.get());
  }

  [[nodiscard]] bool is_open() const { return open_; }

  // Appends up to `bytes` more of the part to `out`; 0 at its end, negative when the compressed
  // data is damaged.
  int read_into(std::string& out, int bytes) {
    const std::size_t had = out.size();
    out.resize(had + static_cast<std::size_t>(bytes));
    const int read =
        unzReadCurrentFile(archive_.get(), out.data() + had, static_cast<unsigned>(bytes));
    out.resize(had + static_cast<std::size_t>(read > 0 ? read : 0));
    return read;
  }

  // Closes the part once it was read to its end; false when it does not match its checksum.
  bool close_matches_checksum() {
    open_ = false;
    return unzCloseCurrentFile(archive_.get()) != UNZ_CRCERROR;
  }

 private:
  Archive archive_;
  bool open_;
};

// Pieces of a quarter of a megabyte, eight at once: as quick as larger ones, and what a sheet
// holds in memory while it is checked stays a few megabytes.
constexpr int kBlock = 1 << 16;
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
constexpr std::size_t kPiecesAtOnce = 8;

// The next pieces of a part, cut at rows; what follows the last cut stays in `rest`.
struct Batch {
  std::vector<Piece> pieces;
  bool at_end = false;  // the part has been read through; `pieces` holds its last one
  bool damaged = false;
};

class PieceCutter {
 public:
  PieceCutter(PartReader& part, bool cut_at_rows) : part_(part), cut_at_rows_(cut_at_rows) {
    if (cut_at_rows_) rest_.reserve(kPieceBytes + kBlock);
  }

  Batch next() {
    Batch batch;
    while (batch.pieces.size() < kPiecesAtOnce) {
      const int read = part_.read_into(rest_, kBlock);
      if (read < 0) {
        batch.damaged = true;
        return batch;
      }
      if (read == 0) {
        batch.pieces.push_back(
            {std::move(rest_), pieces_ == 0 ? PieceKind::Whole : PieceKind::Last});
        batch.at_end = true;
        return batch;
      }
      if (!cut_at_rows_ || rest_.size() < kPieceBytes) continue;
      const std::size_t cut = rest_.rfind("<row ");
      if (cut == std::string::npos || cut == 0) continue;
      // The piece keeps the buffer; the next one starts with the row that was cut.
      std::string next_rest;
      next_rest.reserve(kPieceBytes + kBlock);
      next_rest.assign(rest_, cut);
      rest_.resize(cut);
      batch.pieces.push_back(
          {std::move(rest_), pieces_ == 0 ? PieceKind::First : PieceKind::Middle});
      rest_ = std::move(next_rest);
      ++pieces_;
    }
    return batch;
  }

 private:
  PartReader& part_;
  bool cut_at_rows_;
  std::string rest_;
  std::size_t pieces_ = 0;
};

// Reads one entry to its end, through the XML parser when it is an XML part; what is wrong with
// it, or nullopt. `found` gets the rows and cells the part holds. While one batch of pieces is
// parsed side by side, the next is read.
std::optional<std::string> check_entry(const std::filesystem::path& file, const Entry& entry,
                                       SheetTally& found) {
  PartReader part(file, entry);
  if (!part.is_open()) return entry.name + " cannot be read back";
  const auto damaged = [&entry] {
    return entry.name + " cannot be read back (its compressed data is damaged)";
  };
  if (!is_xml(entry.name)) {
    std::string block;
    int read = 0;
    do {
      block.clear();
      read = part.read_into(block, kBlock);
    } while (read > 0);
    if (read < 0) return damaged();
  } else {
    PieceCutter cutter(part, sheet_number(entry.name) != 0);
    Batch batch = cutter.next();
    for (;;) {
      if (batch.damaged) return damaged();
      std::vector<PieceCheck> checks(batch.pieces.size());
      Batch following;
      std::vector<Task> tasks;
      if (!batch.at_end) tasks.emplace_back([&] { following = cutter.next(); });
      for (std::size_t p = 0; p < batch.pieces.size(); ++p) {
        tasks.emplace_back([&, p] { checks[p] = parse_piece(batch.pieces[p]); });
      }
      run_side_by_side(tasks);
      for (const PieceCheck& check : checks) {
        if (check.error) return entry.name + " is cut short or broken (" + *check.error + ")";
        found.rows += check.found.rows;
        found.cells += check.found.cells;
      }
      if (batch.at_end) break;
      batch = std::move(following);
    }
  }
  if (!part.close_matches_checksum()) return entry.name + " does not match its checksum";
  return std::nullopt;
}

std::optional<std::string> tally_mismatch(const std::string& name, const SheetTally& found,
                                          const SheetTally& written) {
  const auto mismatch = [&name](std::uint64_t held, std::uint64_t wrote, const char* what) {
    return name + " holds " + std::to_string(held) + " of the " + std::to_string(wrote) + " " +
           what + " written";
  };
  if (found.rows != written.rows) return mismatch(found.rows, written.rows, "rows");
  if (found.cells != written.cells) return mismatch(found.cells, written.cells, "cells");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_damage(const std::filesystem::path& file,
                                       const std::vector<SheetTally>& sheets) {
  std::vector<Entry> entries;
  {
    const Archive archive = open_archive(file);
    if (!archive) return "the saved file is not a readable zip archive";
    for (int step = unzGoToFirstFile(archive.get()); step == UNZ_OK;
         step = unzGoToNextFile(archive.get())) {
      std::array<char, 512> name{};
      unz_file_info64 info{};
      if (unzGetCurrentFileInfo64(archive.get(), &info, name.data(), name.size() - 1, nullptr, 0,
                                  nullptr, 0) != UNZ_OK) {
        return "the saved archive's list of parts cannot be read";
      }
      entries.push_back(Entry{name.data(), unzGetOffset64(archive.get())});
    }
  }

  std::vector<std::optional<std::string>> damage(entries.size());
  std::vector<SheetTally> found(entries.size());
  std::vector<Task> tasks;
  tasks.reserve(entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    tasks.emplace_back([&, e] { damage[e] = check_entry(file, entries[e], found[e]); });
  }
  run_side_by_side(tasks);

  std::vector<bool> sheet_seen(sheets.size(), false);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (damage[e]) return damage[e];
    const std::size_t number = sheet_number(entries[e].name);
    if (number == 0 || number > sheets.size()) continue;
    sheet_seen[number - 1] = true;
    if (auto mismatch = tally_mismatch(entries[e].name, found[e], sheets[number - 1])) {
      return mismatch;
    }
  }
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    if (!sheet_seen[s]) {
      return std::string(kSheetPrefix) + std::to_string(s + 1) + std::string(kSheetSuffix) +
             " is missing";
    }
  }
  return std::nullopt;
}

}  // namespace corvanta
