#pragma once
// A fresh working directory per test, and small readers of what a test left in the database.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/paths.h"
#include "store/table_io.h"
#include "support/temp_dir.h"

namespace corvanta::testing {

// Same names, same cells and, for reals, the same bits: Value equality takes -0.0 for 0.0.
inline void expect_identical(const Table& a, const Table& b) {
  ASSERT_EQ(a.names(), b.names());
  ASSERT_EQ(a.rows(), b.rows());
  for (std::size_t c = 0; c < a.cols(); ++c) {
    for (std::size_t r = 0; r < a.rows(); ++r) {
      const Value x = a.at(r, c);
      const Value y = b.at(r, c);
      ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << a.name(c) << " row " << r;
    }
  }
}

class StoreTest : public ::testing::Test {
 protected:
  [[nodiscard]] const TempDir& dir() const { return dir_; }

  // Names of the tables in the database file, sorted.
  [[nodiscard]] static std::vector<std::string> table_names() {
    Connection db(DB_PATH);
    const Table names =
        read_query(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    std::vector<std::string> out;
    for (std::size_t r = 0; r < names.rows(); ++r) out.emplace_back(names.at(r, 0).as_text());
    return out;
  }

  [[nodiscard]] static Table query(std::string_view sql) {
    Connection db(DB_PATH);
    return read_query(db, sql);
  }

 private:
  TempDir dir_;
  ScopedWorkingDir cwd_{dir_.path()};
};

}  // namespace corvanta::testing
