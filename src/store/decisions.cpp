/*
 * Keeps two kinds of user decision in SQLite tables whose primary keys make a second save of the
 * same key replace the first. Ensure, delete and the assignment save go through one helper that
 * binds texts in order, while both loads read a whole table and rebuild a map from it by column
 * position. No state is shared between calls except the database file. The ensure functions have
 * to run before a save or delete, because preparing a statement on a missing table throws, whereas
 * a load takes that failure as no decisions.
 */
#include "store/decisions.h"

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/console.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/table_io.h"
#include "store/updated_at.h"

namespace corvanta {
namespace {

constexpr std::string_view CREATE_CATEGORY_OVERRIDES_SQL =
    "\n"
    "        CREATE TABLE IF NOT EXISTS category_overrides (\n"
    "            customer_id TEXT,\n"
    "            contract_id TEXT,\n"
    "            month       TEXT,\n"
    "            category    INTEGER,\n"
    "            updated_at  TIMESTAMP,\n"
    "            PRIMARY KEY (customer_id, contract_id, month)\n"
    "        )\n"
    "    ";
// The load reads these columns by position, 0 to 3, so a change of order here must be made there
// too.
constexpr std::string_view SELECT_CATEGORY_OVERRIDES_SQL =
    "SELECT customer_id, contract_id, month, category FROM category_overrides";
// REPLACE relies on the table's primary key: the old row for the same customer, contract and month
// is removed and a new one inserted, which also renews updated_at.
constexpr std::string_view SAVE_CATEGORY_OVERRIDE_SQL =
    "INSERT OR REPLACE INTO category_overrides (customer_id, contract_id, month, category, "
    "updated_at) VALUES (?, ?, ?, ?, ?)";
constexpr std::string_view DELETE_CATEGORY_OVERRIDE_SQL =
    "DELETE FROM category_overrides WHERE customer_id=? AND contract_id=? AND month=?";

// The contract is not part of the key, so a reference and customer pair holds one assignment, and
// saving it with another contract replaces the first.
constexpr std::string_view CREATE_LEDGER_ASSIGNMENTS_SQL =
    "\n"
    "        CREATE TABLE IF NOT EXISTS ledger_assignments (\n"
    "            reference_no  TEXT,\n"
    "            customer_id   TEXT,\n"
    "            contract_id   TEXT,\n"
    "            contract_name TEXT,\n"
    "            updated_at    TIMESTAMP,\n"
    "            PRIMARY KEY (reference_no, customer_id)\n"
    "        )\n"
    "    ";
constexpr std::string_view SELECT_LEDGER_ASSIGNMENTS_SQL =
    "SELECT reference_no, customer_id, contract_id, contract_name FROM ledger_assignments";
constexpr std::string_view SAVE_LEDGER_ASSIGNMENT_SQL =
    "INSERT OR REPLACE INTO ledger_assignments (reference_no, customer_id, contract_id, "
    "contract_name, updated_at) VALUES (?, ?, ?, ?, ?)";
constexpr std::string_view DELETE_LEDGER_ASSIGNMENT_SQL =
    "DELETE FROM ledger_assignments WHERE reference_no=? AND customer_id=?";

// Runs one statement with texts bound in order.
void run_with_texts(std::string_view sql, std::initializer_list<std::string_view> texts) {
  // Declared before the statement, so it is destroyed after it.
  Connection db = open_database();
  Statement statement = db.prepare(sql);
  int index = 1;
  // The list order must match the order of the placeholders; an empty list binds nothing, which is
  // how the CREATE statements run.
  for (const std::string_view text : texts) statement.bind_text(index++, text);
  statement.run();
}

// All rows of the query; std::nullopt when the read fails. Opening is not guarded.
std::optional<Table> read_all(std::string_view sql) {
  Connection db = open_database();
  try {
    return read_query(db, sql);
  } catch (const DatabaseError&) {
    return std::nullopt;
  }
}

// The column's INTEGER affinity already turns whole numbers, as text or real, into integers;
// anything else (a text, a fraction, NULL, a number outside CategoryCode) is no category.
std::optional<CategoryCode> to_category(const Value& cell) {
  // The range is tested before the cast, so an oversized number is rejected instead of being
  // narrowed to a different category.
  if (cell.is_integer() && cell.as_integer() >= std::numeric_limits<CategoryCode>::min() &&
      cell.as_integer() <= std::numeric_limits<CategoryCode>::max()) {
    return static_cast<CategoryCode>(cell.as_integer());
  }
  return std::nullopt;
}

// The quotes tell a stored text NULL, shown as 'NULL', from a real null, and make an empty text
// visible as ''.
std::string stored_form(const Value& cell) {
  if (cell.is_null()) return "NULL";
  return std::string("'").append(text_form_string(cell)).append("'");
}

}  // namespace

void ensure_category_overrides_table() { run_with_texts(CREATE_CATEGORY_OVERRIDES_SQL, {}); }

CategoryMap load_category_overrides() {
  const std::optional<Table> rows = read_all(SELECT_CATEGORY_OVERRIDES_SQL);
  CategoryMap overrides;
  if (!rows) return overrides;
  // Months are gathered per pair first, so that assign runs once for each pair: rows for January
  // and February of one contract become a single entry with two months.
  std::unordered_map<ContractKey, MonthCodes, ContractKeyHash> by_pair;
  for (std::size_t r = 0; r < rows->rows(); ++r) {
    ContractKey key{text_form_string(rows->at(r, 0)), text_form_string(rows->at(r, 1))};
    std::string month = text_form_string(rows->at(r, 2));
    const std::optional<CategoryCode> category = to_category(rows->at(r, 3));
    if (!category) {
      // One unreadable row must not cost the user every other decision; it stays stored.
      print_error("Skipped a row of category_overrides (customer_id '" + key.customer_id +
                  "', contract_id '" + key.contract_id + "', month '" + month +
                  "'): its category " + stored_form(rows->at(r, 3)) + " is not an integer");
      continue;
    }
    // Key and month are moved only here, after the skip message has had its chance to use them. A
    // later row with the same text forms overwrites the earlier one.
    by_pair[std::move(key)][std::move(month)] = *category;
  }
  for (auto& [key, months] : by_pair) overrides.assign(key, std::move(months));
  return overrides;
}

void save_category_override(const std::string& customer_id, const std::string& contract_id,
                            const std::string& month, CategoryCode category) {
  // Bound by hand because run_with_texts takes only texts and the category goes in as an integer.
  Connection db = open_database();
  Statement save = db.prepare(SAVE_CATEGORY_OVERRIDE_SQL);
  save.bind_text(1, customer_id);
  save.bind_text(2, contract_id);
  save.bind_text(3, month);
  save.bind_int64(4, category);
  // The time is not held in a variable, so it needs bind_text; bind_text_static would require text
  // that lives until run().
  save.bind_text(5, detail::updated_at_now());
  save.run();
}

void delete_category_override(const std::string& customer_id, const std::string& contract_id,
                              const std::string& month) {
  run_with_texts(DELETE_CATEGORY_OVERRIDE_SQL, {customer_id, contract_id, month});
}

void ensure_ledger_assignments_table() { run_with_texts(CREATE_LEDGER_ASSIGNMENTS_SQL, {}); }

AssignmentMap load_ledger_assignments() {
  const std::optional<Table> rows = read_all(SELECT_LEDGER_ASSIGNMENTS_SQL);
  AssignmentMap assignments;
  if (!rows) return assignments;
  for (std::size_t r = 0; r < rows->rows(); ++r) {
    AssignmentKey key{text_form_string(rows->at(r, 0)), text_form_string(rows->at(r, 1))};
    assignments[std::move(key)] =
        ContractPair{text_form_string(rows->at(r, 2)), text_form_string(rows->at(r, 3))};
  }
  return assignments;
}

void save_ledger_assignment(const std::string& reference_no, const std::string& customer_id,
                            const std::string& contract_id, const std::string& contract_name) {
  // The temporary time text lives until the end of this whole call expression, so the views in the
  // list stay valid while the statement runs.
  run_with_texts(SAVE_LEDGER_ASSIGNMENT_SQL,
                 {reference_no, customer_id, contract_id, contract_name, detail::updated_at_now()});
}

void delete_ledger_assignment(const std::string& reference_no, const std::string& customer_id) {
  run_with_texts(DELETE_LEDGER_ASSIGNMENT_SQL, {reference_no, customer_id});
}

}  // namespace corvanta
