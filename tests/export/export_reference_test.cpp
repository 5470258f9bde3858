// The export against the plain way it was once written (export_the_old_way.h), on random pivots:
// every part of the two workbooks equal byte for byte, and the same failure where there is one.
// The pivots come in two kinds: shaped as the window's month pivots are (texts for keys, rows
// ascending by them), which the writer groups by runs, and hostile ones (nulls, numbers, truth
// values and long texts as keys, rows in any order), which it groups by sorting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analytics/table_builders.h"
#include "export/export_the_old_way.h"
#include "export/export_workbook.h"
#include "export/grouped_sheet.h"
#include "export/workbook_reader.h"
#include "support/temp_dir.h"
#include "table/ops.h"

namespace corvanta {
namespace {

using testing::I;
using testing::N;
using testing::R;
using testing::T;

enum class Shape { Pivot, Hostile };

template <typename Number>
std::string numbered(std::string prefix, Number n) {
  return prefix.append(std::to_string(n));
}

// Value cells: any kind, or figures only (integers and reals), as the window's pivots hold.
enum class Amounts { Any, Figures };

class RandomTables {
 public:
  RandomTables(std::uint64_t seed, Amounts amounts) : rng_(seed), amounts_(amounts) {}

  [[nodiscard]] int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  [[nodiscard]] bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  template <typename T>
  [[nodiscard]] const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

  // Customers with contracts with detail rows; `value_names` are the value columns. A pivot's
  // rows ascend by their five keys, as the window's month pivots do.
  [[nodiscard]] Table table(Shape shape, const std::vector<std::string>& value_names,
                            const std::string& detail_name) {
    const int customers = 1 + below(6);
    std::vector<Cells> columns(5 + value_names.size());
    for (int c = 0; c < customers; ++c) {
      const Value customer_id = key(shape, numbered("C", c / (chance(0.2) ? 2 : 1)));
      const Value customer_name = key(shape, pick(kCustomerNames));
      const int contracts = 1 + below(4);
      for (int k = 0; k < contracts; ++k) {
        const Value contract_id = key(shape, numbered("K", below(3)));
        const Value contract_name = key(shape, pick(kContractNames));
        const int details = 1 + below(5);
        for (int d = 0; d < details; ++d) {
          const Value keys[] = {customer_id, customer_name, contract_id, contract_name};
          for (std::size_t i = 0; i < 4; ++i) columns[i].push_back(keys[i]);
          columns[4].push_back(detail(shape, d));
          for (std::size_t v = 0; v < value_names.size(); ++v) {
            columns[5 + v].push_back(amount());
          }
        }
      }
    }
    Table t;
    const std::string key_names[] = {"customer_id", "customer_name", "contract_id", "contract_name",
                                     detail_name};
    for (std::size_t c = 0; c < 5; ++c) t.add_column(key_names[c], std::move(columns[c]));
    for (std::size_t v = 0; v < value_names.size(); ++v) {
      t.add_column(value_names[v], std::move(columns[5 + v]));
    }
    if (shape == Shape::Hostile && chance(0.5)) return t;
    const std::size_t all_keys[] = {0, 1, 2, 3, 4};
    return t.take_rows(stable_sort_order(t, all_keys));
  }

  // All rows, none, or some in table order.
  [[nodiscard]] std::vector<std::size_t> rows_of(const Table& t) {
    std::vector<std::size_t> rows;
    const int kind = below(6);
    for (std::size_t r = 0; r < t.rows(); ++r) {
      if (kind == 0 || (kind > 1 && chance(0.6))) rows.push_back(r);
    }
    return rows;
  }

  // Now and then a cell no sheet can hold, or a text where a figure belongs.
  void spoil(Table& t, std::size_t col) {
    if (t.rows() == 0) return;
    const std::size_t row = static_cast<std::size_t>(below(static_cast<int>(t.rows())));
    const Value bad[] = {T("12x"), R(std::numeric_limits<double>::infinity()),
                         R(std::numeric_limits<double>::quiet_NaN()), T(std::string(32768, 'x'))};
    Cells cells = t.column(col);
    cells[row] = bad[below(4)];
    t.set_column(t.name(col), std::move(cells));
  }

 private:
  Value key(Shape shape, const std::string& text) {
    if (shape == Shape::Pivot) return T(text);
    static const std::vector<Value> hostile = {N,
                                               I(2),
                                               R(2.0),
                                               R(2.5),
                                               R(-0.0),
                                               R(0.0),
                                               Value::boolean(true),
                                               I(1),
                                               T(""),
                                               T("b"),
                                               T("B"),
                                               T(std::string(3000, 'L')),
                                               T(std::string(3000, 'L') + "x")};
    return chance(0.4) ? pick(hostile) : T(text);
  }

  Value detail(Shape shape, int d) {
    switch (below(shape == Shape::Pivot ? 3 : 5)) {
      case 0:
        return I(d + 1);
      case 1:
        return T(d % 2 == 0 ? "Missing Info" : numbered("2024-0", d + 1));
      case 2:
        return I(1'234'567'890'123'456 + d);  // more digits than a number cell keeps
      case 3:
        return N;
      default:
        return R(d + 0.5);
    }
  }

  Value amount() {
    switch (below(10)) {
      case 0:
        return amounts_ == Amounts::Any ? N : R(0.25);
      case 1:
        return I(below(2000) - 1000);
      case 2:
        return I(std::numeric_limits<std::int64_t>::max() / 2);  // two of them overflow
      case 3:
        return amounts_ == Amounts::Any ? Value::boolean(chance(0.5)) : I(0);
      case 4:
        return R(0.0);
      default:
        return R((below(2'000'000) - 1'000'000) / 100.0 + (chance(0.2) ? 1e-9 : 0.0));
    }
  }

  inline static const std::vector<std::string> kCustomerNames = {
      "Acme", "acme", "Beta", "Zeta", "alpha", "\xc3\x9cmlaut GmbH", "Acme"};
  inline static const std::vector<std::string> kContractNames = {"Support", "Licence", "support",
                                                                 "Zeta", "Support"};
  std::mt19937_64 rng_;
  Amounts amounts_;
};

// A summary function other than the sums: row counts, a key that is no value column, the last
// value column left out; and for some groups a failure, which stops the sheet there.
std::map<std::string, Value> counting_summary(const Table& group,
                                              const std::vector<std::string>& vcols) {
  if (group.rows() == 4) throw ExportError("no summary for four rows");
  std::map<std::string, Value> out{{"not a column", T("ignored")}};
  for (std::size_t v = 0; v + 1 < vcols.size(); ++v) {
    out[vcols[v]] = I(static_cast<std::int64_t>(group.rows()));
  }
  return out;
}

// What a writing gave: its failure's message, empty when there was none.
std::string failure_of(const std::function<void()>& write) {
  try {
    write();
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

// Pairs of workbooks written the old way and the new way, compared in one reader run.
class Comparison {
 public:
  void add(std::string what, const std::function<void(const std::filesystem::path&)>& old_way,
           const std::function<void(const std::filesystem::path&)>& new_way) {
    const std::size_t n = whats_.size();
    const auto old_file = dir_.path() / (numbered("old_", n) + ".xlsx");
    const auto new_file = dir_.path() / (numbered("new_", n) + ".xlsx");
    const std::string old_failure = failure_of([&] { old_way(old_file); });
    const std::string new_failure = failure_of([&] { new_way(new_file); });
    EXPECT_EQ(new_failure, old_failure) << what;
    failures_ += old_failure.empty() ? 0 : 1;
    EXPECT_EQ(std::filesystem::exists(new_file), std::filesystem::exists(old_file)) << what;
    if (std::filesystem::exists(old_file) && std::filesystem::exists(new_file)) {
      files_.push_back(old_file);
      files_.push_back(new_file);
      whats_.push_back(std::move(what));
    }
  }

  // Compares the workbooks; returns how many cases failed in both ways alike.
  std::size_t finish() {
    const std::vector<testing::WorkbookParts> parts = testing::read_workbook_parts(files_);
    for (std::size_t i = 0; i < whats_.size(); ++i) {
      const testing::WorkbookParts& old_parts = parts[2 * i];
      const testing::WorkbookParts& new_parts = parts[2 * i + 1];
      EXPECT_FALSE(old_parts.empty()) << whats_[i];
      for (const auto& [name, content] : old_parts) {
        const auto found = new_parts.find(name);
        if (found == new_parts.end()) {
          ADD_FAILURE() << whats_[i] << ": no " << name;
          continue;
        }
        EXPECT_TRUE(found->second == content) << whats_[i] << ": " << name << " differs";
      }
      EXPECT_EQ(new_parts.size(), old_parts.size()) << whats_[i];
    }
    return failures_;
  }

 private:
  testing::TempDir dir_;
  std::vector<std::filesystem::path> files_;
  std::vector<std::string> whats_;
  std::size_t failures_ = 0;
};

TEST(ExportReference, GroupedSheetsOnRandomPivotsEqualTheOldWay) {
  Comparison comparison;
  const std::vector<std::string> months = {"2024-01", "2024-02", "2024-03"};
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    RandomTables random(seed, Amounts::Any);
    const Shape shape = seed % 2 == 0 ? Shape::Pivot : Shape::Hostile;
    const std::vector<std::string> value_names(
        months.begin(), months.begin() + static_cast<std::ptrdiff_t>(random.below(4)));
    Table table = random.table(shape, value_names, "line_number");
    if (random.chance(0.15)) random.spoil(table, static_cast<std::size_t>(random.below(5)));
    if (!value_names.empty() && random.chance(0.15)) {
      random.spoil(
          table, 5 + static_cast<std::size_t>(random.below(static_cast<int>(value_names.size()))));
    }
    const TableRows part(table, random.rows_of(table));
    const SummaryFn summary = random.chance(0.2) ? SummaryFn(counting_summary) : SummaryFn();
    comparison.add(
        numbered("seed ", seed),
        [&](const std::filesystem::path& file) {
          Workbook workbook(file);
          const Table copy = part.table.take_rows(part.rows);
          const std::string failure = failure_of(
              [&] { testing::write_grouped_sheet_the_old_way(workbook, "Sheet", &copy, summary); });
          workbook.close();
          if (!failure.empty()) throw ExportError(failure);
        },
        [&](const std::filesystem::path& file) {
          Workbook workbook(file);
          const std::string failure = failure_of([&] {
            write_grouped_sheet(workbook, lay_out_grouped_sheet("Sheet", &part, summary));
          });
          workbook.close();
          if (!failure.empty()) throw ExportError(failure);
        });
  }
  const std::size_t failed = comparison.finish();
  // Both the failures and the sheets written in full must have been compared.
  EXPECT_GT(failed, 20u);
  EXPECT_LT(failed, 200u);
}

TEST(ExportReference, WholeWorkbooksOnRandomInputsEqualTheOldWay) {
  Comparison comparison;
  const std::vector<std::string> months = {"2024-01", "2024-02", "2024-03", "2024-04"};
  for (std::uint64_t seed = 0; seed < 60; ++seed) {
    RandomTables random(1000 + seed, Amounts::Figures);
    const Shape shape = seed % 3 == 0 ? Shape::Hostile : Shape::Pivot;
    Table p_c = random.table(shape, months, "line_number");
    Table p_l = random.table(shape, months, "reference_no.");
    Table p_l_diff = random.table(shape, months, "reference_no.");
    Table backlog = random.table(shape, {"amount", "billed"}, "month");
    backlog.set_column("month", Cells(backlog.rows(), T("2024-01")));
    // A failure in up to two places: the first in sheet order is the one reported.
    for (int spoilt = random.below(3); spoilt > 0; --spoilt) {
      Table* tables[] = {&p_c, &p_l, &p_l_diff, &backlog};
      Table& t = *tables[random.below(4)];
      random.spoil(t, static_cast<std::size_t>(random.below(static_cast<int>(t.cols()))));
    }
    CategoryMap categories;
    for (std::size_t r = 0; r < p_l_diff.rows(); ++r) {
      if (random.chance(0.5)) {
        categories.set({text_form_string(p_l_diff.at(r, 0)), text_form_string(p_l_diff.at(r, 2))},
                       random.pick(months), random.pick(std::vector<int>{1, 22, -21, 100, -1}));
      }
    }
    const std::vector<MonthLabel> visible(
        months.begin() + random.below(2),
        months.end() - static_cast<std::ptrdiff_t>(random.below(2)));

    ExportInputs inputs;
    inputs.visible_months = visible;
    // What the window hands over: the key columns and the visible months, some rows.
    std::vector<std::size_t> keys_and_visible = {0, 1, 2, 3, 4};
    for (const MonthLabel& month : visible) {
      keys_and_visible.push_back(
          5 + static_cast<std::size_t>(std::find(months.begin(), months.end(), month) -
                                       months.begin()));
    }
    for (auto [field, table] :
         {std::pair{&inputs.contracts, &p_c}, std::pair{&inputs.ledger_actuals, &p_l},
          std::pair{&inputs.ledger_mom_changes, &p_l_diff}}) {
      if (random.chance(0.05)) continue;  // never built
      *field = TableRows(table->select_columns(keys_and_visible), random.rows_of(*table));
    }
    inputs.p_l_diff = random.chance(0.05) ? nullptr : &p_l_diff;
    inputs.category_map = &categories;
    inputs.backlog_general = random.chance(0.8) ? &backlog : nullptr;
    inputs.backlog_recurring = &backlog;
    comparison.add(
        numbered("seed ", seed),
        [&](const std::filesystem::path& file) {
          // A failed export removes the file it created; only the failure is left to compare.
          const std::string failure =
              failure_of([&] { testing::export_workbook_the_old_way(inputs, file); });
          if (failure.empty()) return;
          std::filesystem::remove(file);
          throw ExportError(failure);
        },
        [&](const std::filesystem::path& file) { export_workbook(inputs, file); });
  }
  const std::size_t failed = comparison.finish();
  EXPECT_GT(failed, 5u);
  EXPECT_LT(failed, 50u);
}

}  // namespace
}  // namespace corvanta
