// The ledger index against the plain ledger pivot, on random ledgers full of the gaps, spellings
// and layouts real exports have, over random account sets, before and after contracts change.

#include "analytics/ledger_index.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analytics/healing.h"
#include "analytics/pivots.h"
#include "core/task_pool.h"
#include "table_builders.h"

namespace corvanta {
namespace {

using testing::T;

// Picks from a small pool so that keys repeat, names go missing and ids meet in several forms.
class RandomLedger {
 public:
  explicit RandomLedger(unsigned seed) : random_(seed) {}

  Table make(std::size_t rows, const std::vector<Value>& dates) {
    const std::vector<Value> accounts{T("40101"), T("40101-200"), T("40202"), T("42001"),
                                      T("44403"), T("43004-300"), Value::null(), T("49100"),
                                      Value::integer(40202)};
    const std::vector<Value> customers{Value::integer(1001), T("1001"),   Value::real(1001.0),
                                       T("1002"),            T(" 1003 "), T(""),
                                       Value::null(),        T("nan"),    T("Missing Info")};
    const std::vector<Value> customer_names{T("Acme"), T("Acme, Inc."), Value::null(),
                                            T(""),     T("Bolt"),       T("nan")};
    const std::vector<Value> contracts{Value::integer(50001), T("50001"), T("50002"), T(""),
                                       Value::null(),         T("None"),  T("Uncategorized")};
    const std::vector<Value> contract_names{T("Main"), T("Addendum"), Value::null(), T(""),
                                            T("Main ")};
    const std::vector<Value> refs{T("R-1"), T(" R-1 "), T("R-2"), Value::null(), T(""),
                                  Value::integer(7), Value::real(7.0), T("JE-1")};
    const std::vector<Value> amounts{Value::real(-120.5), Value::real(0.004), T("1,250.00"),
                                     T("abc"), Value::integer(-3), Value::real(1e-9),
                                     Value::null(), T(" -42.10 ")};
    Cells cols[8];
    for (std::size_t r = 0; r < rows; ++r) {
      cols[0].push_back(pick(accounts));
      cols[1].push_back(pick(amounts));
      cols[2].push_back(pick(customers));
      cols[3].push_back(pick(customer_names));
      cols[4].push_back(pick(contracts));
      cols[5].push_back(pick(contract_names));
      cols[6].push_back(pick(dates));
      cols[7].push_back(pick(refs));
    }
    const char* names[8] = {"account",     "amount",        "customer_id",  "customer_name",
                            "contract_id", "contract_name", "posting_date", "reference_no."};
    Table t;
    for (int c = 0; c < 8; ++c) t.add_column(names[c], std::move(cols[c]));
    return t;
  }

  // Postings that all sort plainly (of an account, dated, of a customer, named), each under a
  // reference of its own: as many sorted postings and pivot rows as there are postings.
  Table make_one_per_reference(std::size_t rows) {
    const std::vector<Value> accounts{T("40101"), T("40101-200"), T("42001"), T("49100"),
                                      Value::integer(40202)};
    const std::vector<Value> customers{Value::integer(1001), T("1002"), T(" 1003 ")};
    const std::vector<Value> names{T("Acme"), T("Bolt")};
    const std::vector<Value> contracts{Value::integer(50001), T("50002"), T("")};
    const std::vector<Value> dates{T("2024-01-15"), T("2024-02-01 10:00"), T("2024-03-31")};
    return ledger_of(
        rows, {accounts, {}, customers, names, contracts, names, dates, {}},
        [](std::size_t r) { return static_cast<double>(r % 997) - 400.25; },
        [](std::size_t r) { return T("R-" + std::to_string(r)); });
  }

  // Long runs of one key: few customers, contracts and references, some names to borrow, every
  // posting dated, so that groups reach across the parts a long order is grouped in.
  Table make_long_runs(std::size_t rows) {
    const std::vector<Value> accounts{T("40101"), T("40101-200"), T("42001"), T("49100")};
    const std::vector<Value> customers{Value::integer(1001), T("1002")};
    const std::vector<Value> names{T("Acme"), T("Acme"), T("Acme"), Value::null()};
    const std::vector<Value> contracts{Value::integer(50001), T("50002")};
    const std::vector<Value> contract_names{T("Main"), T("Main"), T("Main"), Value::null()};
    const std::vector<Value> dates{T("2024-01-15"), T("2024-02-01"), T("2024-03-31")};
    const std::vector<Value> refs{T("R-1"), T("R-2"), T("R-3")};
    return ledger_of(
        rows, {accounts, {}, customers, names, contracts, contract_names, dates, refs},
        [](std::size_t r) { return static_cast<double>(r % 89) - 40.5; }, nullptr);
  }

  std::vector<std::string> accounts() {
    const std::vector<std::string> all{"40101", "40202", "42001", "44403", "43004", "49100",
                                       "99999"};
    std::vector<std::string> some;
    for (const std::string& a : all) {
      if (std::bernoulli_distribution(0.5)(random_)) some.push_back(a);
    }
    return some;
  }

  // The table with the contracts of some postings replaced, as an assignment replaces them.
  Table reassign(const Table& t, std::size_t changes) {
    Table out = t;
    Cells& ids = out.mutable_column("contract_id");
    Cells& names = out.mutable_column("contract_name");
    const std::vector<Value> targets{T("50001"), T("50009"), T("Uncategorized"), T("50002")};
    const std::vector<Value> target_names{T("Main"), T("New"), Value::null(), T("")};
    std::uniform_int_distribution<std::size_t> row(0, t.rows() - 1);
    for (std::size_t i = 0; i < changes; ++i) {
      const std::size_t r = row(random_);
      ids[r] = pick(targets);
      names[r] = pick(target_names);
    }
    return out;
  }

  // A ledger whose columns pick from `pools` (in the order of the names below); the amount
  // and, when given, the reference are made from the row number.
  Table ledger_of(std::size_t rows, const std::array<std::vector<Value>, 8>& pools,
                  const std::function<double(std::size_t)>& amount,
                  const std::function<Value(std::size_t)>& reference) {
    Cells cols[8];
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < 8; ++c) {
        if (c == 1) {
          cols[c].push_back(Value::real(amount(r)));
        } else if (c == 7 && reference) {
          cols[c].push_back(reference(r));
        } else {
          cols[c].push_back(pick(pools[c]));
        }
      }
    }
    const char* column_names[8] = {"account",     "amount",        "customer_id",  "customer_name",
                                   "contract_id", "contract_name", "posting_date", "reference_no."};
    Table t;
    for (int c = 0; c < 8; ++c) t.add_column(column_names[c], std::move(cols[c]));
    return t;
  }

  Value pick(const std::vector<Value>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
  }

 private:
  std::mt19937 random_;
};

const std::vector<Value> kIsoDates{T("2024-01-15"), T("2024-02-01 10:00"), T("2024-03-31"),
                                   T(" 2024-03-02 "), T(""), Value::null(), T("2024-13-01"),
                                   T("01/15/2024")};
// The first date picks the layout: sets whose first date is US get the plain way.
const std::vector<Value> kMixedDates{T("2024-01-15"), T("1/5/2024"), T("2024/02/10"),
                                     T("12/31/2023"), T(""), T("2024-04-01")};

void expect_same_pivots(const LedgerIndex& index, const Table& rows, RandomLedger& random,
                        int sets) {
  for (int s = 0; s < sets; ++s) {
    const std::vector<std::string> accounts = random.accounts();
    const Table expected = build_ledger_pivot(rows, accounts);
    const Table actual = index.pivot(accounts);
    ASSERT_EQ(actual.names(), expected.names());
    ASSERT_TRUE(actual == expected) << "accounts set " << s;
  }
}

TEST(LedgerIndex, PivotsEveryAccountSetAsThePlainPivotDoes) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    RandomLedger random(seed);
    const Table rows = random.make(40 + seed * 7, seed % 3 == 0 ? kMixedDates : kIsoDates);
    const LedgerIndex index(rows);
    expect_same_pivots(index, rows, random, 6);
  }
}

TEST(LedgerIndex, PatchedForChangedContractsPivotsAsANewIndexWould) {
  for (unsigned seed = 100; seed <= 140; ++seed) {
    RandomLedger random(seed);
    const Table before = random.make(300, kIsoDates);
    LedgerIndex index(before);
    Table rows = before;
    for (int round = 0; round < 4; ++round) {
      // Few changes take the patch; many build the index anew. Both must agree with the plain.
      rows = random.reassign(rows, round == 3 ? 100 : 1 + seed % 5);
      index = index.with_rows(rows);
      expect_same_pivots(index, rows, random, 3);
    }
  }
}

// A sub-tab keeps its pivot after an assignment when the index says none of its accounts'
// postings moved: whenever it says so, the pivot must be the one of the index before.
TEST(LedgerIndex, PivotsItCallsUnchangedAreTheOnesOfTheIndexBefore) {
  int unchanged = 0;
  int changed = 0;
  for (unsigned seed = 200; seed <= 260; ++seed) {
    RandomLedger random(seed);
    const Table before = random.make(300, kIsoDates);
    const LedgerIndex index(before);
    EXPECT_FALSE(index.pivot_unchanged(random.accounts())) << "an index made anew";
    const Table rows = random.reassign(before, 1 + seed % 3);
    const LedgerIndex patched = index.with_rows(rows);
    for (int s = 0; s < 6; ++s) {
      const std::vector<std::string> accounts = random.accounts();
      if (!patched.pivot_unchanged(accounts)) {
        ++changed;
        continue;
      }
      ++unchanged;
      ASSERT_TRUE(patched.pivot(accounts) == index.pivot(accounts)) << "seed " << seed;
      ASSERT_TRUE(patched.pivot(accounts) == build_ledger_pivot(rows, accounts)) << "seed " << seed;
    }
  }
  EXPECT_GT(unchanged, 0);
  EXPECT_GT(changed, 0);
}

TEST(LedgerIndex, LargeLedgersTakeTheThreadedPaths) {
  RandomLedger random(7);
  const Table rows = random.make(ROWS_WORTH_THREADS + 5000, kIsoDates);
  const LedgerIndex index(rows);
  expect_same_pivots(index, rows, random, 2);
  const Table changed = random.reassign(rows, 40);
  expect_same_pivots(index.with_rows(changed), changed, random, 2);
}

TEST(LedgerIndex, PostingsOfTheirOwnReferenceSplitTheSortAndThePivotSums) {
  // Rows full of gaps leave the index fewer sorted postings and pivot rows than are worth
  // splitting; a posting per reference gives it as many of both as there are postings, and the
  // hundred over the threshold keep enough of them sorted when the assignment makes some borrow.
  RandomLedger random(11);
  const Table rows = random.make_one_per_reference(ROWS_WORTH_THREADS + 100);
  const std::vector<std::string> all{"40101", "40202", "42001", "49100"};
  const LedgerIndex index(rows);
  EXPECT_TRUE(index.pivot(all) == build_ledger_pivot(rows, all));
  const Table changed = random.reassign(rows, 40);
  EXPECT_TRUE(index.with_rows(changed).pivot(all) == build_ledger_pivot(changed, all));
}

TEST(LedgerIndex, GroupsReachingAcrossThePartsOfALongOrderSumAsOne) {
  RandomLedger random(13);
  const Table rows = random.make_long_runs(ROWS_WORTH_THREADS * 2);
  const LedgerIndex index(rows);
  expect_same_pivots(index, rows, random, 4);
  const std::vector<std::string> all{"40101", "42001", "49100"};
  EXPECT_TRUE(index.pivot(all) == build_ledger_pivot(rows, all));
  const Table changed = random.reassign(rows, 40);
  expect_same_pivots(index.with_rows(changed), changed, random, 2);
}

TEST(LedgerIndex, TablesItCannotIndexArePivotedPlainly) {
  RandomLedger random(3);
  Table rows = random.make(50, kIsoDates);
  // A truth value among numbers compares equal to 1 without being the same key.
  Cells& refs = rows.mutable_column("reference_no.");
  refs[0] = Value::boolean(true);
  refs[1] = Value::integer(1);
  expect_same_pivots(LedgerIndex(rows), rows, random, 4);

  Table without_dates = rows;
  without_dates.drop_column("posting_date");
  const LedgerIndex index(without_dates);
  EXPECT_THROW((void)index.pivot(std::vector<std::string>{"40101"}), TableError);
  EXPECT_THROW((void)LedgerIndex().pivot(std::vector<std::string>{"40101"}), TableError);
}

}  // namespace
}  // namespace corvanta
