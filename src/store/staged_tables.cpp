#include "store/staged_tables.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "store/row_inserts.h"
#include "store/table_io.h"

namespace corvanta {
namespace {

// The one table of every staged database.
constexpr std::string_view kStagedTable = "\"staged\"";

std::int64_t pragma_value(Connection& db, std::string_view pragma) {
  Statement query = db.prepare("PRAGMA " + std::string(pragma));
  if (!query.step()) throw DatabaseError("PRAGMA " + std::string(pragma) + " gave no value");
  const Value value = query.column_value(0);
  if (!value.is_integer()) throw DatabaseError("PRAGMA " + std::string(pragma) + " not a number");
  return value.as_integer();
}

std::size_t attached_count(Connection& db) {
  Statement list = db.prepare(
      "SELECT count(*) FROM pragma_database_list "
      "WHERE name NOT IN ('main', 'temp')");
  return list.step() ? static_cast<std::size_t>(list.column_value(0).as_integer()) : 0;
}

// Parts per table: one per `rows_per_part` rows, cut down in proportion when they would need
// more than `slots` attached databases; a table left with none is written row by row, and so is
// everything when there would be one part only, which no other work runs beside.
std::vector<std::size_t> plan_parts(const std::vector<const Table*>& tables,
                                    std::size_t rows_per_part, std::size_t slots) {
  std::vector<std::size_t> parts;
  std::size_t total = 0;
  for (const Table* table : tables) {
    parts.push_back(table->cols() == 0 ? 0
                                       : table->rows() / std::max<std::size_t>(rows_per_part, 1));
    total += parts.back();
  }
  if (total < 2 || slots < 2) return std::vector<std::size_t>(tables.size(), 0);
  if (total <= slots) return parts;
  const std::vector<std::size_t> wanted = parts;
  std::size_t given = 0;
  for (std::size_t& count : parts) {
    count = count * slots / total;
    given += count;
  }
  // The slots that rounding left go to the tables with the most rows per part.
  while (given < slots) {
    std::size_t best = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i] >= wanted[i]) continue;
      if (best == parts.size() ||
          tables[i]->rows() * (parts[best] + 1) > tables[best]->rows() * (parts[i] + 1)) {
        best = i;
      }
    }
    if (best == parts.size()) break;
    ++parts[best];
    ++given;
  }
  return parts;
}

// Each part is copied a little later than the one before it: graded sizes make the early parts
// ready first, so that copying them overlaps encoding the later ones. Copying a row takes about a
// tenth of what encoding it takes.
constexpr double kPartGrowth = 1.1;

}  // namespace

StagedTables::Image StagedTables::encode(const Table& table, std::string_view definitions,
                                         std::size_t first, std::size_t last,
                                         std::int64_t page_size) {
  // A database in one growing buffer rather than in the page cache's many pieces: quicker to
  // fill, and its image is one copy.
  Connection part{std::filesystem::path(":memory:")};
  const int rc =
      sqlite3_deserialize(part.handle(), "main", nullptr, 0, 0,
                          SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errstr(rc));
  part.execute("PRAGMA page_size = " + std::to_string(page_size));
  part.execute("PRAGMA journal_mode = OFF");  // scratch: nothing to roll back to
  part.execute(create_table_sql(kStagedTable, definitions));
  Transaction fill(part);
  insert_rows(part, kStagedTable, table, first, last);
  fill.commit();
  Image image;
  image.bytes.reset(sqlite3_serialize(part.handle(), "main", &image.size, 0));
  if (!image.bytes) throw DatabaseError("out of memory staging rows");
  return image;
}

StagedTables::StagedTables(Connection& db, std::vector<const Table*> tables,
                           std::size_t rows_per_part)
    : db_(db) {
  const int limit = sqlite3_limit(db_.handle(), SQLITE_LIMIT_ATTACHED, -1);
  const std::size_t in_use = attached_count(db_);
  const std::size_t slots = limit > 0 && static_cast<std::size_t>(limit) > in_use
                                ? static_cast<std::size_t>(limit) - in_use
                                : 0;
  const std::vector<std::size_t> parts = plan_parts(tables, rows_per_part, slots);
  const std::int64_t page_size = pragma_value(db_, "main.page_size");

  staged_.reserve(tables.size());
  double weight = 1.0;  // of the next part in copy order
  for (std::size_t i = 0; i < tables.size(); ++i) {
    staged_.push_back(Staged{tables[i], column_definitions(*tables[i]), {}});
    // Where each part ends, as a share of the table's weights.
    std::vector<double> ends;
    double total = 0;
    for (std::size_t k = 0; k < parts[i]; ++k, weight *= kPartGrowth) {
      ends.push_back(total += weight);
    }
    const std::size_t rows = tables[i]->rows();
    std::size_t first = 0;
    for (std::size_t k = 0; k < parts[i]; ++k) {
      const std::size_t last =
          k + 1 == parts[i] ? rows
                            : static_cast<std::size_t>(static_cast<double>(rows) * ends[k] / total);
      staged_[i].parts.push_back(Part{first, std::max(first, last), std::nullopt});
      first = std::max(first, last);
    }
  }
  for (Staged& staged : staged_) {
    for (Part& part : staged.parts) {
      part.image.emplace([&staged, first = part.first, last = part.last, page_size] {
        return encode(*staged.table, staged.definitions, first, last, page_size);
      });
    }
  }
}

std::string StagedTables::attach(Part& part) {
  Image image = part.image->get();
  part.image.reset();
  std::string schema = "corvanta_staged_" + std::to_string(attached_.size());
  db_.execute("ATTACH ':memory:' AS " + quote_identifier(schema));
  attached_.push_back(schema);
  // The attached database reads the bytes in place and frees them when it is detached, or here
  // at once when the call fails.
  const int rc =
      sqlite3_deserialize(db_.handle(), schema.c_str(), image.bytes.release(), image.size,
                          image.size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errstr(rc));
  return schema;
}

StagedTables::~StagedTables() {
  // Encoders still running read the tables: they finish before anything goes.
  for (Staged& staged : staged_) {
    for (Part& part : staged.parts) part.image.reset();
  }
  detach_all();
}

void StagedTables::detach_all() noexcept {
  for (const std::string& schema : attached_) {
    try {
      db_.execute("DETACH " + quote_identifier(schema));
    } catch (const std::exception&) {
      // Still in use: the connection releases it when it closes.
    }
  }
  attached_.clear();
}

void StagedTables::write(std::size_t i, std::string_view table_name) {
  Staged& staged = staged_.at(i);
  if (staged.parts.empty()) {
    write_table(db_, table_name, *staged.table);
    return;
  }
  const std::string name = quote_identifier(table_name);
  db_.execute(create_table_sql(name, staged.definitions));
  for (Part& part : staged.parts) {
    db_.execute("INSERT INTO main." + name + " SELECT * FROM " + quote_identifier(attach(part)) +
                "." + std::string(kStagedTable));
  }
}

}  // namespace corvanta
