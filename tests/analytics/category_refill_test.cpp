// The ledger fallback made again for the pairs an assignment touched, against the full fallback,
// on random ledgers whose contracts change as assignments change them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analytics/categories.h"
#include "analytics/ledger_index.h"
#include "analytics/pivots.h"
#include "core/definitions.h"
#include "core/task_pool.h"
#include "table/ops.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using testing::T;

// The same months as the posting dates in random_ledger, so no posting falls outside the range
// being filled.
const std::vector<MonthLabel> kMonths{"2024-01", "2024-02", "2024-03", "2024-04"};

// The pool must not be empty: both bounds are inclusive, and size() - 1 would wrap round to a huge
// index.
Value pick(std::mt19937& random, const std::vector<Value>& pool) {
  return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
}

// Mixes in null and empty ids, and the customer 3 as an integer where random_contract_codes has it
// as text. The amount -0.005 lets some sums stay too small to earn a code.
Table random_ledger(std::mt19937& random, std::size_t rows) {
  const std::vector<Value> accounts{T("40101"), T("40202-200"), T("42001")};
  const std::vector<Value> customers{T("C1"), T("C2"), Value::integer(3), T("")};
  const std::vector<Value> names{T("Acme"), Value::null(), T("Bolt")};
  const std::vector<Value> contracts{T("K1"), T("K2"), Value::null(), T("K3")};
  const std::vector<Value> contract_names{T("Main"), Value::null(), T("Add")};
  const std::vector<Value> dates{T("2024-01-05"), T("2024-02-05"), T("2024-03-05"),
                                 T("2024-04-05")};
  const std::vector<Value> refs{T("R1"), T("R2"), T("R3"), T("R4"), T("R5")};
  const std::vector<Value> amounts{Value::real(-100.0), Value::real(-0.005), Value::real(40.25),
                                   Value::real(-2500.0)};
  Cells cols[8];
  for (std::size_t r = 0; r < rows; ++r) {
    // The pools stand in the order of `col_names` below. Values are drawn row by row from the one
    // generator, so reordering the pools changes the ledger each seed gives.
    const std::vector<Value>* pools[8] = {&accounts,       &amounts, &customers, &names,
                                          &contracts,      &contract_names, &dates, &refs};
    for (int c = 0; c < 8; ++c) cols[c].push_back(pick(random, *pools[c]));
  }
  const char* col_names[8] = {"account",     "amount",        "customer_id",  "customer_name",
                              "contract_id", "contract_name", "posting_date", "reference_no."};
  Table t;
  for (int c = 0; c < 8; ++c) t.add_column(col_names[c], std::move(cols[c]));
  return t;
}

CategoryMap random_contract_codes(std::mt19937& random) {
  CategoryMap map;
  // Zero is listed twice, so a third of the draws leave a month for the fallback to fill; the
  // other codes must survive it.
  const std::vector<int> codes{0, 0, 1, 21, -1, 25};
  for (const char* customer : {"C1", "C2", "3"}) {
    for (const char* contract : {"K1", "K2", "K9"}) {
      // About three in ten pairs get no entry, so the fallback also has to create some. K9 has
      // codes here but no postings until a round moves one to it.
      if (std::bernoulli_distribution(0.3)(random)) continue;
      MonthCodes months;
      for (const MonthLabel& m : kMonths) {
        months[m] = codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(random)];
      }
      map.assign({customer, contract}, std::move(months));
    }
  }
  return map;
}

CategoryMap full_fallback(const CategoryMap& contracts_only, const Table& diff) {
  // The fallback fills the map it is given, so it works on a copy and `contracts_only` stays
  // usable as the starting point of later rounds.
  CategoryMap map = contracts_only;
  return augment_category_map_from_ledger(map, &diff, kMonths);
}

TEST(RefillCategoryPairs, GivesTheFullFallbackAfterContractsOfPostingsMove) {
  const std::vector<std::string> ms(LEDGER_TAB_MS_ACCOUNTS.begin(), LEDGER_TAB_MS_ACCOUNTS.end());
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    // Four customers and four contracts make at most 16 combinations for 80 rows, about five
    // postings each, so a moved posting usually leaves others behind in its old pair.
    Table rows = random_ledger(random, 80);
    const CategoryMap contracts_only = random_contract_codes(random);
    LedgerIndex index(rows);
    // `base` is filled in full just once. Each round then refills the map left by the round
    // before, so a pair missed in one round can still show up in a later one.
    CategoryMap base = full_fallback(contracts_only, calculate_mom_diff(index.pivot(ms)));
    for (int round = 0; round < 3; ++round) {
      Cells& ids = rows.mutable_column("contract_id");
      Cells& names = rows.mutable_column("contract_name");
      const std::size_t r = std::uniform_int_distribution<std::size_t>(0, rows.rows() - 1)(random);
      // Moves one posting to another contract, or back to the same one, under the same customer.
      // Both the pair it leaves and the pair it joins may need new codes.
      ids[r] = pick(random, {T("K1"), T("K9"), T("K2")});
      names[r] = pick(random, {T("Main"), Value::null(), T("New")});
      // The new index is derived from the previous one, so changed_pairs is read after this step
      // and covers this round's move only.
      index = index.with_rows(rows);
      const Table diff = calculate_mom_diff(index.pivot(ms));
      // changed_pairs is optional and is dereferenced next, so the test must stop here when it
      // holds nothing.
      ASSERT_TRUE(index.changed_pairs().has_value());
      refill_category_pairs(base, contracts_only, &diff, kMonths, *index.changed_pairs());
      ASSERT_TRUE(base == full_fallback(contracts_only, diff)) << "seed " << seed << " round "
                                                                << round;
    }
  }
}

}  // namespace
}  // namespace corvanta

namespace corvanta {
namespace {

// "C12", built up in place (which also spares gcc 12 a false -Wrestrict).
std::string numbered(std::string_view prefix, std::size_t n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

// The ledger fallback of a large table, its months summed side by side, against sums taken one
// row at a time.
TEST(AugmentCategoryMapFromLedger, LargeDifferencesFillAsRowByRowSums) {
  std::mt19937 random(77);
  // Goes 999 rows past ROWS_WORTH_THREADS, so the length is not a round number.
  const std::size_t rows = ROWS_WORTH_THREADS + 999;
  Cells customers, contracts, jan, feb;
  const std::vector<double> amounts{-40.0, 0.004, 12.5, -0.006, 1e-3, 250.0};
  for (std::size_t r = 0; r < rows; ++r) {
    // 700 and 13 share no factor, so the pairs repeat only after 9100 rows and the rows of one
    // pair lie far apart in the table.
    customers.push_back(T(numbered("C", r % 700)));
    contracts.push_back(T(numbered("K", r % 13)));
    jan.push_back(Value::real(amounts[r % amounts.size()]));
    feb.push_back(Value::real(amounts[(r * 7) % amounts.size()] * 0.5));
  }
  Table diff;
  diff.add_column("customer_id", customers);
  diff.add_column("customer_name", customers);
  diff.add_column("contract_id", contracts);
  diff.add_column("contract_name", contracts);
  diff.add_column("reference_no.", contracts);
  diff.add_column("2024-01", jan);
  diff.add_column("2024-02", feb);
  const std::vector<MonthLabel> months{"2024-01", "2024-02"};
  CategoryMap map;
  // A pair that also has postings: its January code 21 must stay, while the 0 in February is open
  // to be filled.
  map.assign({"C1", "K1"}, MonthCodes{{"2024-01", 21}, {"2024-02", 0}});
  // Copied before the call below fills `map`, so that both start from the same codes.
  CategoryMap expected = map;
  augment_category_map_from_ledger(map, &diff, months);

  std::map<ContractKey, std::array<CompensatedSum, 2>> sums;
  for (std::size_t r = 0; r < rows; ++r) {
    auto& pair = sums[{std::string(customers[r].as_text()), std::string(contracts[r].as_text())}];
    pair[0].add(jan[r].as_real());
    pair[1].add(feb[r].as_real());
  }
  for (const auto& [key, pair] : sums) {
    // The pair gets an entry even when none of its sums is large enough for a code, since the
    // final comparison covers entries as well as codes.
    expected.ensure(key);
    MonthCodes codes = *expected.find(key);
    for (std::size_t m = 0; m < 2; ++m) {
      const auto it = codes.find(months[m]);
      // Only a missing or zero code is filled; any other code wins over the sum.
      if (it != codes.end() && it->second != 0) continue;
      const double sum = pair[m].value();
      // The sign picks the code: a sum of 12.5 gives 2 and -40 gives -2, while 0.004 leaves the
      // month as it was.
      if (std::fabs(sum) >= 0.01) codes[months[m]] = sum > 0 ? 2 : -2;
    }
    expected.assign(key, std::move(codes));
  }
  EXPECT_TRUE(map == expected);
}

}  // namespace
}  // namespace corvanta
