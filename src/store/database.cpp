#include "store/database.h"

#include <QString>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core/task_pool.h"
#include "core/console.h"
#include "store/paths.h"
#include "store/read_back.h"
#include "store/staged_tables.h"
#include "store/table_io.h"
#include "table/csv_reader.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view MANUAL_CATEGORIZATION_SQL =
    "CREATE TABLE manual_categorization (customer_name TEXT, contract_name TEXT, line_number "
    "TEXT, category TEXT, updated_at TIMESTAMP)";
constexpr std::string_view WRITE_LOCKS_SQL =
    "CREATE TABLE write_locks (lock_key TEXT PRIMARY KEY, user_name TEXT, timestamp DATETIME)";

// Unicode-aware trimming and lower-casing, as a user reading the header would expect.
std::string clean_header(std::string_view name) {
  QString cleaned =
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed().toLower();
  cleaned.replace(QChar(u' '), QChar(u'_'));
  return cleaned.toStdString();
}

// The input file read whole, with clean headers; every failure names the file.
Table read_input(std::string_view path) {
  Table table = read_csv(fs::path(path));
  try {
    clean_headers(table);
  } catch (const TableError& e) {
    throw TableError(std::string(path) + ": " + e.what());
  }
  return table;
}

// With pages eight times the default size a large table is written with far fewer page splits
// and page writes; only a database without content yet takes the setting.
constexpr std::string_view PAGE_SIZE_SQL = "PRAGMA page_size = 32768";

struct InputTables {
  Table ledger;
  Table contracts;
};

// The billing file, read beside the build's two files when this start is going to load it; a
// failure to read it is kept for the billing load to report as its own.
class BillingReadAhead {
 public:
  void read() noexcept {
    try {
      table_ = read_input(BILLING_CSV_PATH);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  [[nodiscard]] bool done() const { return table_ || failure_; }
  // The table read, or the failure of reading it thrown again.
  [[nodiscard]] Table take() {
    if (failure_) std::rethrow_exception(failure_);
    return std::move(*table_);
  }

 private:
  std::optional<Table> table_;
  std::exception_ptr failure_;
};

// True when the billing load after the build is going to read the billing file. Only a read
// ahead depends on it: the load asks again when its turn comes.
bool billing_load_ahead(Connection& db) {
  try {
    std::error_code ec;
    return !db.has_table("contracts_billing") && fs::exists(fs::path(BILLING_CSV_PATH), ec);
  } catch (const std::exception&) {
    return false;
  }
}

InputTables build_from_csv(Connection& db, BillingReadAhead* billing) {
  // The files are independent: parsed side by side, then the build's rows encoded side by side.
  InputTables inputs;
  run_side_by_side({[&inputs] { inputs.ledger = read_input(LEDGER_CSV_PATH); },
                    [&inputs] { inputs.contracts = read_input(CONTRACTS_CSV_PATH); },
                    [billing] {
                      if (billing != nullptr) billing->read();
                    }});
  db.execute(PAGE_SIZE_SQL);
  // Declared before the transaction: the staged rows stay attached until it has ended.
  StagedTables staged(db, {&inputs.ledger, &inputs.contracts});
  Transaction build(db);
  staged.write(0, "ledger");
  staged.write(1, "contracts");
  db.execute(MANUAL_CATEGORIZATION_SQL);
  db.execute(WRITE_LOCKS_SQL);
  build.commit();
  return inputs;
}

Table load_billing(Connection& db, BillingReadAhead& read_ahead) {
  Table billing = read_ahead.done() ? read_ahead.take() : read_input(BILLING_CSV_PATH);
  StagedTables staged(db, {&billing});
  Transaction load(db);
  staged.write(0, "contracts_billing");
  load.commit();
  return billing;
}

// What `select_sql` reads back of a table this start has written; none when the store cannot
// tell without reading, so the caller reads.
std::optional<Table> read_back(Connection& db, std::string_view select_sql,
                               std::string_view table_name, const Table& written) {
  if (select_sql.empty()) return std::nullopt;
  try {
    return as_read_back(db, select_sql, table_name, written);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

Connection open_database() { return Connection{fs::path(DB_PATH)}; }

Table& clean_headers(Table& df) {
  std::vector<std::string> cleaned;
  cleaned.reserve(df.cols());
  std::unordered_map<std::string, std::size_t> first_of;
  for (std::size_t c = 0; c < df.cols(); ++c) {
    cleaned.push_back(clean_header(df.name(c)));
    auto [it, added] = first_of.emplace(cleaned.back(), c);
    if (!added) {
      throw TableError("columns '" + df.name(it->second) + "' and '" + df.name(c) +
                       "' both become '" + cleaned.back() + "'");
    }
  }
  // A cleaned name never matches another column's raw name unless that one cleans to itself,
  // and then the duplicate test above has caught it, so renaming in order cannot collide.
  for (std::size_t c = 0; c < df.cols(); ++c) df.rename_column(c, std::move(cleaned[c]));
  return df;
}

Connection init_database() {
  IngestedRows unused;
  return init_database(SourceQueries{}, unused);
}

Connection init_database(const SourceQueries& queries, IngestedRows& ingested) {
  ingested = IngestedRows{};
  fs::create_directories(fs::path(DATA_DIR));
  Connection db{fs::path(DB_PATH)};

  BillingReadAhead billing_read_ahead;
  if (!db.has_table("contracts")) {
    print_check("Database not found. Creating new DB from CSV sources...");
    std::optional<InputTables> built;
    try {
      built = build_from_csv(db, billing_load_ahead(db) ? &billing_read_ahead : nullptr);
      print_check("Database initialized successfully.");
    } catch (const std::exception& e) {
      print_error_line(std::string("Initial Database Creation Failed: ") + e.what());
    }
    if (built) {
      ingested.ledger = read_back(db, queries.ledger, "ledger", built->ledger);
      ingested.contracts = read_back(db, queries.contracts, "contracts", built->contracts);
    }
  } else {
    print_check("Existing database found. Skipping CSV ingestion.");
  }

  if (!db.has_table("contracts_billing")) {
    std::error_code ec;
    if (fs::exists(fs::path(BILLING_CSV_PATH), ec)) {
      print_check("Loading contractsbilling.csv into contracts_billing table...");
      std::optional<Table> billing;
      try {
        billing = load_billing(db, billing_read_ahead);
        print_check("Loaded " + std::to_string(billing->rows()) + " billing rows.");
      } catch (const std::exception& e) {
        print_error_line(std::string("Billing data load failed: ") + e.what());
      }
      if (billing) {
        ingested.billing = read_back(db, queries.billing, "contracts_billing", *billing);
      }
    } else {
      print_warn("data_source/contractsbilling.csv not found; backlog view will be empty.");
    }
  }
  return db;
}

}  // namespace corvanta
