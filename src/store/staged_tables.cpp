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

struct SqliteFree {
  void operator()(unsigned char* p) const noexcept { sqlite3_free(p); }
};

// A database in memory as its file's bytes.
struct Image {
  std::unique_ptr<unsigned char, SqliteFree> bytes;
  sqlite3_int64 size = 0;
};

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

// Rows [first, last) of `table` in a database of their own, as its bytes.
Image encode_rows(const Table& table, std::string_view definitions, std::size_t first,
                  std::size_t last, std::int64_t page_size) {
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
  Transaction encode(part);
  insert_rows(part, kStagedTable, table, first, last);
  encode.commit();
  Image image;
  image.bytes.reset(sqlite3_serialize(part.handle(), "main", &image.size, 0));
  if (!image.bytes) throw DatabaseError("out of memory staging rows");
  return image;
}

}  // namespace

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

  struct Part {
    std::size_t table = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    Image image;
  };
  std::vector<Part> work;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    staged_.push_back(Staged{tables[i], column_definitions(*tables[i]), {}});
    const std::size_t rows = tables[i]->rows();
    for (std::size_t k = 0; k < parts[i]; ++k) {
      work.push_back(Part{i, rows * k / parts[i], rows * (k + 1) / parts[i], {}});
    }
  }
  std::vector<std::function<void()>> tasks;
  for (Part& part : work) {
    tasks.emplace_back([&part, this, page_size] {
      const Staged& staged = staged_[part.table];
      part.image = encode_rows(*staged.table, staged.definitions, part.first, part.last, page_size);
    });
  }
  run_concurrently(tasks);

  try {
    for (Part& part : work) {
      std::string schema = "corvanta_staged_" + std::to_string(attached_.size());
      db_.execute("ATTACH ':memory:' AS " + quote_identifier(schema));
      attached_.push_back(schema);
      // The attached database reads the bytes in place and frees them when it is detached, or
      // here at once when the call fails.
      const int rc = sqlite3_deserialize(
          db_.handle(), schema.c_str(), part.image.bytes.release(), part.image.size,
          part.image.size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
      if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errstr(rc));
      staged_[part.table].schemas.push_back(std::move(schema));
    }
  } catch (...) {
    detach_all();
    throw;
  }
}

StagedTables::~StagedTables() { detach_all(); }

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
  const Staged& staged = staged_.at(i);
  if (staged.schemas.empty()) {
    write_table(db_, table_name, *staged.table);
    return;
  }
  const std::string name = quote_identifier(table_name);
  db_.execute(create_table_sql(name, staged.definitions));
  for (const std::string& schema : staged.schemas) {
    db_.execute("INSERT INTO main." + name + " SELECT * FROM " + quote_identifier(schema) + "." +
                std::string(kStagedTable));
  }
}

}  // namespace corvanta
