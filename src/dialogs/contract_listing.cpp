/*
 * Reads the contracts of one customer or of all and turns them into trimmed entries ready to show.
 * Both loaders take the same path: run the query, carry its failure text into the result, skip
 * rows without a usable id and fill in blank names. An exception caught during the read comes back
 * as text beside an empty list, so reporting it is left to the caller.
 */
#include "dialogs/contract_listing.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "analytics/text_checks.h"
#include "store/connection.h"
#include "store/paths.h"
#include "store/table_io.h"

namespace corvanta {
namespace {

constexpr std::string_view kCustomerContractsSql =
    "SELECT DISTINCT contract_id, contract_name FROM contracts WHERE customer_id = ? "
    "ORDER BY contract_name";
constexpr std::string_view kAllContractsSql =
    "SELECT DISTINCT customer_name, contract_id, contract_name FROM contracts "
    "ORDER BY customer_name, contract_name";

// When failure is set, rows is a default-made table.
struct QueryRead {
  Table rows;
  std::optional<std::string> failure;
};

// The rows of the query, or why the database or the table cannot be read. A missing file is not
// opened, so that looking does not leave an empty database behind.
QueryRead read_or_failure(std::string_view sql, const std::vector<std::string>& params) {
  if (!std::filesystem::exists(std::filesystem::path(DB_PATH))) {
    return {{}, std::string(DB_PATH) + " does not exist"};
  }
  try {
    Connection db{std::filesystem::path(DB_PATH)};
    return {read_query(db, sql, params), std::nullopt};
  } catch (const std::exception& e) {
    return {{}, e.what()};
  }
}

std::string cleaned(const Value& v) { return std::string(trim_blanks(text_form_string(v))); }

// Expects an id already trimmed; the texts nan and none count as missing, like an empty id.
bool is_listed_contract_id(const std::string& id) {
  if (id.empty()) return false;
  const Value text = Value::text(id);
  return !trimmed_lower_equals(text, "nan") && !trimmed_lower_equals(text, "none");
}

std::string or_placeholder(std::string text, std::string_view placeholder) {
  return text.empty() ? std::string(placeholder) : std::move(text);
}

}  // namespace

ContractRead<ContractPair> _load_contracts(const std::string& customer_id) {
  QueryRead read = read_or_failure(kCustomerContractsSql, {customer_id});
  ContractRead<ContractPair> out{{}, std::move(read.failure)};
  const Table& rows = read.rows;
  // Columns 0 and 1 are read below; a narrower table gives an empty list, with any failure text
  // already in out.
  if (rows.cols() < 2) return out;
  for (std::size_t r = 0; r < rows.rows(); ++r) {
    std::string id = cleaned(rows.at(r, 0));
    if (!is_listed_contract_id(id)) continue;
    // DISTINCT compares the stored values, before trimming, so ids stored as "C1" and "C1 " give
    // two entries with the id C1.
    out.rows.push_back({std::move(id), or_placeholder(cleaned(rows.at(r, 1)), "(unnamed)")});
  }
  return out;
}

ContractRead<CustomerContract> _load_all_contracts() {
  QueryRead read = read_or_failure(kAllContractsSql, {});
  ContractRead<CustomerContract> out{{}, std::move(read.failure)};
  const Table& rows = read.rows;
  if (rows.cols() < 3) return out;
  for (std::size_t r = 0; r < rows.rows(); ++r) {
    // The id is column 1 in this query, after the customer name.
    std::string id = cleaned(rows.at(r, 1));
    if (!is_listed_contract_id(id)) continue;
    out.rows.push_back({or_placeholder(cleaned(rows.at(r, 0)), "(unknown)"), std::move(id),
                        or_placeholder(cleaned(rows.at(r, 2)), "(unnamed)")});
  }
  return out;
}

}  // namespace corvanta
