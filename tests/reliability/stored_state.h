#pragma once
// What a database file holds, read through a read-only connection of the test's own, so that
// looking never creates or changes the file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::testing {

struct StoredState {
  std::vector<std::string> tables;  // sorted
  std::map<std::string, long long> row_counts;
  // "customer|contract|month" -> category, as stored
  std::map<std::string, std::string> overrides;
  // "reference|customer" -> "contract id|contract name"
  std::map<std::string, std::string> assignments;
  std::string integrity;  // PRAGMA integrity_check

  [[nodiscard]] bool has_table(const std::string& name) const;
  [[nodiscard]] long long rows(const std::string& table) const;
};

// The state of the database at `db_file`; none when the file is missing or cannot be read.
[[nodiscard]] std::optional<StoredState> read_stored_state(const std::filesystem::path& db_file);

// The file's bytes, to tell that nothing wrote to it.
[[nodiscard]] std::string file_bytes(const std::filesystem::path& file);

// Every row of a query, each as its cells' texts (NULL as the empty text).
[[nodiscard]] std::vector<std::vector<std::string>> query_rows(const std::filesystem::path& db_file,
                                                               const std::string& sql);

// Runs SQL on the database at `db_file` through a connection of the test's own.
void execute_sql(const std::filesystem::path& db_file, const std::string& sql);

}  // namespace corvanta::testing
