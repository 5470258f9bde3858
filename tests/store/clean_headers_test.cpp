/*
 * Checks how clean_headers rewrites column names: lower case, no white space at the ends, an
 * underscore for each blank inside. It also checks that a table where two names would meet is
 * refused. The tables hold a single row of ones, as only the names matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/database.h"

namespace corvanta {
namespace {

Table with_columns(const std::vector<std::string>& names) {
  Table table;
  for (const std::string& name : names) table.add_column(name, Cells{Value::integer(1)});
  return table;
}

TEST(CleanHeaders, NormalisesEveryName) {
  struct Case {
    std::string raw;
    std::string clean;
  };
  const std::vector<Case> cases = {
      {"  Customer ID  ", "customer_id"}, {"CONTRACT NAME", "contract_name"},
      {"Reference No.", "reference_no."},  // the closing full stop stays
      {"Posting  Date", "posting__date"},  // one underscore per blank
      {"\tAmount\r", "amount"},            // white space at the ends goes
      {"Line\tNumber", "line\tnumber"},    // only blanks inside become underscores
      {"MRR-Category", "mrr-category"},   {"ÉTAT Du Contrat", "état_du_contrat"},
      {"already_clean", "already_clean"},
  };
  std::vector<std::string> raw;
  for (const Case& c : cases) raw.push_back(c.raw);
  Table table = with_columns(raw);

  Table& result = clean_headers(table);

  // The same table comes back, so the names were changed in place.
  EXPECT_EQ(&result, &table);
  ASSERT_EQ(table.cols(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(table.name(i), cases[i].clean) << "from '" << cases[i].raw << "'";
  }
}

// "Customer ID" would become "customer_id", which the third column already has. Comparing all
// names after the throw shows that none was rewritten on the way, not even "Amount".
TEST(CleanHeaders, TwoNamesBecomingOneFailAndLeaveTheNames) {
  Table table = with_columns({"Customer ID", "Amount", "customer_id"});
  EXPECT_THROW(clean_headers(table), TableError);
  EXPECT_EQ(table.names(), (std::vector<std::string>{"Customer ID", "Amount", "customer_id"}));
}

}  // namespace
}  // namespace corvanta
