#include "table/csv_reader.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/task_pool.h"
#include "table/csv_columns.h"
#include "table/csv_records.h"
#include "table/csv_scan.h"

namespace corvanta {
namespace {

// The text is scanned in stretches of at least this size, each on a thread of its own.
constexpr std::size_t kScanBytesPerThread = std::size_t{1} << 20;
// Cuts offered per piece, so that pieces come out about equal even where some cuts fall inside
// quoted fields.
constexpr std::size_t kCutsPerPiece = 4;

// One stretch of the file read on its own: from `begin` (line `line`) to the next piece's begin.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t line = 1;
  std::unique_ptr<csv::RecordReader> reader;
  std::size_t first_row = 0;  // in the whole file
};

// Pieces from the header's end on, cut where `scan` allows, about `count` of equal size.
std::vector<Piece> plan_pieces(const csv::TextScan& scan, std::size_t text_size,
                               std::size_t header_end, std::size_t header_end_line,
                               std::size_t count) {
  std::vector<Piece> pieces(1);
  pieces[0].begin = header_end;
  pieces[0].line = header_end_line;
  auto cut = scan.cuts.begin();
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t target = header_end + (text_size - header_end) * i / count;
    while (cut != scan.cuts.end() && (cut->offset < target || cut->offset <= pieces.back().begin)) {
      ++cut;
    }
    if (cut == scan.cuts.end()) break;
    Piece piece;
    piece.begin = cut->offset;
    piece.line = cut->line;
    pieces.push_back(std::move(piece));
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].end = i + 1 < pieces.size() ? pieces[i + 1].begin : text_size;
  }
  return pieces;
}

// Header names as read; duplicates told apart with ".1", ".2", empty names as "Unnamed: i".
std::vector<std::string> unique_names(std::vector<std::string> names) {
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) names[i] = "Unnamed: " + std::to_string(i);
    if (seen.insert(names[i]).second) continue;
    for (int n = 1;; ++n) {
      std::string candidate = names[i] + "." + std::to_string(n);
      if (seen.insert(candidate).second) {
        names[i] = std::move(candidate);
        break;
      }
    }
  }
  return names;
}

// The pieces' cells as columns, each typed by all of its cells.
Table typed_table(std::vector<std::string> header, std::vector<Piece>& pieces) {
  const std::size_t width = header.size();
  std::size_t rows = 0;
  for (Piece& piece : pieces) {
    piece.first_row = rows;
    rows += piece.reader->rows();
  }
  std::vector<std::vector<csv::ColumnKinds>> kinds(pieces.size());
  std::vector<std::function<void()>> tasks;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    tasks.emplace_back([&piece = pieces[p], &kinds = kinds[p], width] {
      kinds = csv::column_kinds(piece.reader->cells(), width, piece.reader->rows());
    });
  }
  run_side_by_side(tasks);
  std::vector<csv::ColumnKinds> whole(width);
  for (const auto& piece_kinds : kinds) {
    for (std::size_t c = 0; c < width; ++c) whole[c].merge(piece_kinds[c]);
  }

  // Made side by side: filling a fresh column with nulls is what first touches its pages.
  std::vector<Cells> columns(width);
  tasks.clear();
  for (Cells& column : columns) tasks.emplace_back([&column, rows] { column = Cells(rows); });
  run_side_by_side(tasks);
  tasks.clear();
  for (Piece& piece : pieces) {
    tasks.emplace_back([&piece, &columns, &whole, width] {
      std::vector<Value*> out;
      for (Cells& column : columns) out.push_back(column.data() + piece.first_row);
      csv::make_cells(piece.reader->cells(), width, piece.reader->rows(), whole, out);
      piece.reader.reset();  // the raw cells are done with
    });
  }
  run_side_by_side(tasks);

  const std::vector<std::string> names = unique_names(std::move(header));
  Table table;
  for (std::size_t c = 0; c < width; ++c) table.add_column(names[c], std::move(columns[c]));
  return table;
}

}  // namespace

Table parse_csv(std::string_view text, std::string_view source) {
  return parse_csv(text, source, 0);
}

Table parse_csv(std::string_view text, std::string_view source, std::size_t pieces) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t stretches = pieces == 0
                                    ? std::clamp<std::size_t>(text.size() / kScanBytesPerThread, 1,
                                                              kCutsPerPiece * pool_threads())
                                    : kCutsPerPiece * pieces;
  const csv::TextScan scan = csv::scan_text(text, stretches);
  if (scan.invalid_utf8) {
    throw CsvError(std::string(source) + ", line " + std::to_string(scan.invalid_utf8->line) +
                   ": not valid UTF-8 text");
  }
  if (pieces == 0) {
    pieces = std::clamp<std::size_t>(scan.newlines / ROWS_WORTH_THREADS, 1, pool_threads());
  }

  // The header is read first, for its width; its reader then reads the first piece.
  auto head = std::make_unique<csv::RecordReader>(source);
  const std::size_t header_end = head->read_lines(text, 0, text.size(), 1, true);
  std::vector<Piece> plan =
      plan_pieces(scan, text.size(), header_end, head->next_line(), head->failed() ? 1 : pieces);
  const std::size_t width = head->width();
  for (std::size_t p = 0; p < plan.size(); ++p) {
    Piece& piece = plan[p];
    piece.reader = p == 0 ? std::move(head) : std::make_unique<csv::RecordReader>(source, width);
    const std::size_t next_line = p + 1 < plan.size() ? plan[p + 1].line : scan.newlines + 1;
    piece.reader->reserve(piece.end - piece.begin, next_line - piece.line + 1);
  }

  std::vector<std::function<void()>> tasks;
  for (Piece& piece : plan) {
    tasks.emplace_back([&piece, text] {
      piece.reader->read_lines(text, piece.begin, piece.end, piece.line, false);
    });
  }
  run_side_by_side(tasks);

  // A piece starts where the file's one reader would stand afresh, so the first failure in file
  // order is the one that reader would meet first.
  std::size_t earlier_row_line = 0;
  for (Piece& piece : plan) {
    if (piece.reader->failed()) throw CsvError(piece.reader->error());
    if (&piece == &plan.back()) piece.reader->finish(earlier_row_line);
    if (piece.reader->failed()) throw CsvError(piece.reader->error());
    earlier_row_line = std::max(earlier_row_line, piece.reader->last_row_line());
  }
  csv::RecordReader& first = *plan.front().reader;
  if (!first.have_header()) throw CsvError(std::string(source) + ": no header row");
  return typed_table(std::move(first.header()), plan);
}

Table read_csv(const std::filesystem::path& path) {
  const std::string source = path.string();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) throw CsvError(source + ": is a directory");
  // A pipe, socket or device is never read: opening a pipe waits for a writer, a device may
  // never end.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw CsvError(source + ": is not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CsvError(source + ": cannot be opened for reading");
  in.seekg(0, std::ios::end);
  const std::streamoff size = std::max<std::streamoff>(in.tellg(), 0);
  // Read straight into memory left as it is: a string would first fill it with zeros.
  const auto text = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
  std::streamsize read = 0;
  if (size > 0) {
    in.seekg(0, std::ios::beg);
    in.read(text.get(), size);
    read = in.gcount();
  }
  if (in.bad()) throw CsvError(source + ": read failed");
  return parse_csv(std::string_view(text.get(), static_cast<std::size_t>(read)), source);
}

}  // namespace corvanta
