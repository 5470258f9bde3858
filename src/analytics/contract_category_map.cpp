// The contract category map and its ledger fallback.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "analytics/categories.h"
#include "analytics/category_rules.h"
#include "analytics/column_values.h"
#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/amounts.h"
#include "core/task_pool.h"
#include "table/ops.h"
#include "table/ranked_groups.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

// Hashes the addresses of two texts, not their characters. That works only for interned texts,
// where equal texts share one address.
struct HandlePairHash {
  std::size_t operator()(const std::pair<const std::string*, const std::string*>& p) const noexcept {
    std::size_t seed = std::hash<const void*>{}(p.first);
    detail::hash_combine(seed, std::hash<const void*>{}(p.second));
    return seed;
  }
};

// A customer with movement in fewer than this many months of the contract data is new.
constexpr int kEstablishedMonths = 12;

// Two decimals, exact halves to the even neighbour.
double round_cents(double v) { return std::nearbyint(v * 100.0) / 100.0; }

// The largest bucket of one contract-month; the first bucket wins a tie.
class Buckets {
 public:
  // A bucket keeps the place of its first amount, and the tie rule in winner() relies on that
  // order.
  void add(CategoryCode code, double amount) {
    for (auto& bucket : buckets_) {
      if (bucket.code == code) {
        bucket.sum.add(amount);
        return;
      }
    }
    buckets_.push_back({code, {}});
    buckets_.back().sum.add(amount);
  }
  // Sums are compared in whole cents, so tiny differences do not decide. If code 2 holds 50.001
  // and then code 21 holds 50.004, both round to 50.00 and code 2 wins. Without buckets there is
  // no winner.
  [[nodiscard]] std::optional<CategoryCode> winner() const {
    std::optional<CategoryCode> best;
    double best_sum = 0.0;
    for (const auto& bucket : buckets_) {
      const double sum = round_cents(bucket.sum.value());
      if (!best || sum > best_sum) {
        best = bucket.code;
        best_sum = sum;
      }
    }
    return best;
  }
  void clear() { buckets_.clear(); }

 private:
  struct Bucket {
    CategoryCode code;
    CompensatedSum sum;
  };
  std::vector<Bucket> buckets_;
};

// The detail rows grouped into lines (in line order) with each line's rows at hand.
struct LineIndex {
  Groups groups;
  std::vector<std::size_t> offsets;  // rows of line g: rows[offsets[g], offsets[g + 1])
  std::vector<std::size_t> rows;
};

LineIndex index_lines(const Table& detail, std::span<const std::size_t> id_cols) {
  LineIndex index{group_rows_ranked(detail, id_cols), {}, {}};
  const std::size_t count = index.groups.count();
  index.offsets.assign(count + 1, 0);
  for (std::uint32_t g : index.groups.group_of_row) ++index.offsets[g + 1];
  for (std::size_t g = 0; g < count; ++g) index.offsets[g + 1] += index.offsets[g];
  index.rows.resize(detail.rows());
  // The write positions move in a copy, so offsets stays intact. Visiting rows in ascending order
  // keeps each line's rows in table order.
  std::vector<std::size_t> next(index.offsets.begin(), index.offsets.end() - 1);
  for (std::size_t r = 0; r < detail.rows(); ++r)
    index.rows[next[index.groups.group_of_row[r]]++] = r;
  return index;
}

// Consecutive runs of lines whose values in `col` are equal (lines are sorted, so a customer's
// or a contract's lines are contiguous).
std::vector<std::size_t> run_starts(const Table& detail, const Groups& lines,
                                    std::span<const std::size_t> cols) {
  std::vector<std::size_t> starts;
  for (std::size_t g = 0; g < lines.count(); ++g) {
    if (g == 0 || compare_rows(detail, cols, lines.first_row[g - 1], lines.first_row[g]) != 0) {
      starts.push_back(g);
    }
  }
  // The line count closes the list, so run i spans starts[i] up to starts[i + 1] for the last run
  // too.
  starts.push_back(lines.count());
  return starts;
}

// Works out the codes of all pairs of one detail table. The constructor groups the rows into lines
// and prepares amounts, traits and month positions; run() then walks the customers and, within
// each, the pairs. The table is held by reference and must outlive the object. run() moves the
// result out, so it is called once per object.
class ContractCategorizer {
 public:
  ContractCategorizer(const Table& detail, const std::vector<MonthLabel>& all_months)
      : detail_(detail), months_(all_months) {
    // The sorted list serves the binary search in index_detail_months and lets categorize_pair
    // treat the entry before a month as its predecessor. Month labels therefore have to sort as
    // text in calendar order.
    std::sort(months_.begin(), months_.end());
    months_.erase(std::unique(months_.begin(), months_.end()), months_.end());
    // The order matters: other methods use positions 0 and 1 as customer and contract and 3 and 4
    // for the traits. Ranking by customer and then contract is also what makes their lines
    // contiguous.
    const std::vector<std::string> id_names{"customer_id", "contract_id", "line_number",
                                            "mrr_category", "item_description"};
    id_cols_ = column_indexes(detail, id_names);
    lines_ = index_lines(detail, id_cols_);
    amounts_ = numeric_values(detail.column("amount"), "amount");
    index_detail_months(detail.column("month"));
    for (std::size_t g = 0; g < lines_.groups.count(); ++g) {
      // Category and description are part of what defines a line, so its first row speaks for all
      // its rows.
      const std::size_t first = lines_.groups.first_row[g];
      traits_.push_back(line_traits(detail.at(first, id_cols_[3]), detail.at(first, id_cols_[4])));
    }
    zero_codes_.reserve(months_.size());
    for (const MonthLabel& m : months_) zero_codes_[m] = 0;
  }

  CategoryMap run() {
    const std::size_t customer_col[] = {id_cols_[0]};
    const std::size_t pair_cols[] = {id_cols_[0], id_cols_[1]};
    const std::vector<std::size_t> customers = run_starts(detail_, lines_.groups, customer_col);
    const std::vector<std::size_t> pairs = run_starts(detail_, lines_.groups, pair_cols);
    std::size_t p = 0;
    for (std::size_t c = 0; c + 1 < customers.size(); ++c) {
      const bool new_customer = is_new_customer(customers[c], customers[c + 1]);
      // Every customer boundary is also a pair boundary, so p moves forward through one shared
      // list and stops exactly where the next customer starts.
      for (; pairs[p] < customers[c + 1]; ++p)
        categorize_pair(pairs[p], pairs[p + 1], new_customer);
    }
    return std::move(result_);
  }

 private:
  void index_detail_months(const Cells& months) {
    // Distinct months of the detail table, each mapped to its place in the month list.
    std::vector<MonthLabel> distinct;
    month_of_row_.assign(months.size(), kNone);
    ValueIndex slot;
    for (std::size_t r = 0; r < months.size(); ++r) {
      if (!months[r].is_text()) continue;  // a row without a month has no place in the pivot
      const std::uint32_t id = slot.insert(months[r]);
      // A number equal to the count so far means the month is seen for the first time.
      if (id == distinct.size()) distinct.emplace_back(months[r].as_text());
      month_of_row_[r] = id;
    }
    detail_months_ = distinct.size();
    // Detail months missing from the month list keep kNone. They still count towards
    // is_new_customer but get no code.
    list_slot_.assign(distinct.size(), kNone);
    for (std::size_t d = 0; d < distinct.size(); ++d) {
      auto it = std::lower_bound(months_.begin(), months_.end(), distinct[d]);
      if (it != months_.end() && *it == distinct[d]) {
        list_slot_[d] = static_cast<std::size_t>(it - months_.begin());
      }
    }
  }

  // Sums of one line per detail month.
  void line_sums(std::size_t line, std::vector<CompensatedSum>& sums) const {
    // The vector is reset here, so the same scratch space can be passed in for one line after
    // another.
    sums.assign(detail_months_, CompensatedSum{});
    for (std::size_t i = lines_.offsets[line]; i < lines_.offsets[line + 1]; ++i) {
      const std::size_t row = lines_.rows[i];
      if (month_of_row_[row] != kNone) sums[month_of_row_[row]].add(amounts_[row]);
    }
  }

  // Fewer than twelve months of the contract data in which one of the customer's lines moves
  // more than 0.01.
  bool is_new_customer(std::size_t first_line, std::size_t end_line) {
    std::vector<char> active(detail_months_, 0);
    for (std::size_t line = first_line; line < end_line; ++line) {
      line_sums(line, sums_);
      for (std::size_t d = 0; d < detail_months_; ++d) {
        if (exceeds_tolerance(sums_[d].value())) active[d] = 1;
      }
    }
    return std::count(active.begin(), active.end(), 1) < kEstablishedMonths;
  }

  // Lays the pair's lines out as a grid of line by month, marks the months in which the total
  // drops to zero, and then lets each line's change count towards a code by its size. The code
  // with the largest sum becomes the month's code. The lines passed in must all belong to one
  // pair.
  void categorize_pair(std::size_t first_line, std::size_t end_line, bool new_customer) {
    const std::size_t width = months_.size();
    const std::size_t count = end_line - first_line;
    // Line amounts aligned to the month list; months outside the list drop out.
    aligned_.assign(count * width, 0.0);
    for (std::size_t l = 0; l < count; ++l) {
      line_sums(first_line + l, sums_);
      for (std::size_t d = 0; d < detail_months_; ++d) {
        if (list_slot_[d] != kNone) aligned_[l * width + list_slot_[d]] = sums_[d].value();
      }
    }
    // The pair drops to zero when its total falls below 0.01 from above 0.01.
    drops_.assign(width, 0);
    // Nothing precedes the first month, so it cannot be a drop. Totals of 100, 0, 0 mark the
    // second month only.
    double previous_total = 0.0;
    for (std::size_t m = 0; m < width; ++m) {
      CompensatedSum total;
      for (std::size_t l = 0; l < count; ++l) total.add(aligned_[l * width + m]);
      drops_[m] = is_negligible(total.value()) && exceeds_tolerance(previous_total);
      previous_total = total.value();
    }

    const std::size_t first_row = lines_.groups.first_row[first_line];
    const ContractKey key{text_form_string(detail_.at(first_row, id_cols_[0])),
                          text_form_string(detail_.at(first_row, id_cols_[1]))};
    std::optional<MonthCodes> codes;
    for (std::size_t m = 0; m < width; ++m) {
      buckets_.clear();
      for (std::size_t l = 0; l < count; ++l) {
        // The first month is compared with 0, so an amount already present there counts as a
        // change of its full size.
        const double before = m == 0 ? 0.0 : aligned_[l * width + m - 1];
        const double diff = aligned_[l * width + m] - before;
        if (is_negligible(diff)) continue;
        // Falls count by absolute size and compete with rises. For an established customer, a
        // Quantity line going from 100 to 150 adds 50 to code 21, and a line with no special text
        // going from 80 to 60 adds 20 to code -2; the month gets 21.
        buckets_.add(classify_change(diff, new_customer, drops_[m] != 0, traits_[first_line + l]),
                     std::fabs(diff));
      }
      if (auto winner = buckets_.winner()) {
        // The full set of months is copied only when the first change turns up.
        if (!codes) codes = base_codes(key);
        (*codes)[months_[m]] = *winner;
      }
    }
    // A pair without any change still gets an entry of zeros, but does not overwrite codes already
    // stored under the same key.
    if (codes) {
      result_.assign(key, std::move(*codes));
    } else if (!result_.contains(key)) {
      result_.assign(key, zero_codes_);
    }
  }

  // The codes written so far for the key (ids of different types may share a text), else zeros.
  [[nodiscard]] MonthCodes base_codes(const ContractKey& key) const {
    const MonthCodes* existing = result_.find(key);
    return existing ? *existing : zero_codes_;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const Table& detail_;
  std::vector<MonthLabel> months_;
  // Positions of the five identifying columns, in the order given in the constructor.
  std::vector<std::size_t> id_cols_;
  LineIndex lines_;
  std::vector<double> amounts_;
  // Row -> number of its detail month, or kNone for a row without a month text.
  std::vector<std::size_t> month_of_row_;
  std::size_t detail_months_ = 0;
  std::vector<std::size_t> list_slot_;  // detail month -> position in the month list, or kNone
  // One entry per line, in line order.
  std::vector<LineTraits> traits_;
  MonthCodes zero_codes_;  // every month of the list at 0
  CategoryMap result_;

  // Scratch space reused across lines and pairs.
  std::vector<CompensatedSum> sums_;
  std::vector<double> aligned_;
  std::vector<char> drops_;
  Buckets buckets_;
};

}  // namespace

CategoryMap build_contract_category_map(const Table* detail_df,
                                        const std::vector<MonthLabel>& all_months) {
  // Returns before the constructor runs, since that requires the detail columns to exist.
  if (detail_df == nullptr || detail_df->empty()) return {};
  return ContractCategorizer(*detail_df, all_months).run();
}

namespace {

}  // namespace

// The three lists of the result share their indexes: sums[m][g] belongs to months[m] and pairs[g].
// The map is not touched, so this half can run at the same time as the code that builds it.
LedgerPairChanges ledger_pair_changes(const Table* ledger_diff_df,
                                      const std::vector<MonthLabel>& all_months) {
  LedgerPairChanges out;
  if (ledger_diff_df == nullptr || ledger_diff_df->empty()) return out;
  const Table& diff = *ledger_diff_df;
  const std::unordered_set<std::string_view> month_list(all_months.begin(), all_months.end());
  std::vector<std::size_t> months;
  for (std::size_t c = 0; c < diff.cols(); ++c) {
    if (is_month_column(diff.name(c)) && month_list.contains(diff.name(c))) {
      months.push_back(c);
      out.months.push_back(diff.name(c));
    }
  }
  // Without a matching month the key columns are not looked up, and pairs stays empty, so the fill
  // adds no entries.
  if (months.empty()) return out;

  const std::size_t pair_cols[] = {diff.index("customer_id"), diff.index("contract_id")};
  const Groups pairs = group_rows(diff, pair_cols, GroupOrder::FirstAppearance);
  // Each month's sums per pair, side by side for a large table; every pair's rows are added in
  // row order.
  out.sums.resize(months.size());
  std::vector<Task> tasks;
  for (std::size_t m = 0; m < months.size(); ++m) {
    // The outer vector is sized before the tasks start and each task fills only its own month, so
    // no task moves memory another one uses.
    tasks.emplace_back([&, m] {
      const Cells& cells = diff.column(months[m]);
      std::vector<CompensatedSum> running(pairs.count());
      for (std::size_t r = 0; r < cells.size(); ++r) {
        if (!cells[r].is_number()) {
          throw TableError("non-numeric value in column '" + diff.name(months[m]) + "'");
        }
        running[pairs.group_of_row[r]].add(cells[r].to_double());
      }
      out.sums[m].resize(running.size());
      for (std::size_t g = 0; g < running.size(); ++g) out.sums[m][g] = running[g].value();
    });
  }
  run_side_by_side_if_large(diff.rows(), tasks);
  out.pairs.reserve(pairs.count());
  for (std::size_t row : pairs.first_row) {
    out.pairs.push_back({text_form_string(diff.at(row, pair_cols[0])),
                         text_form_string(diff.at(row, pair_cols[1]))});
  }
  return out;
}

// With codes 21 in January and 0 in February and ledger sums of 40, -30 and 0.004 for January to
// March, January keeps 21, February becomes -2 and March is left alone. If two ledger pairs have
// the same text key, months filled by the first stay as they are.
CategoryMap& fill_from_ledger_changes(CategoryMap& category_map,
                                      const LedgerPairChanges& changes) {
  for (std::size_t g = 0; g < changes.pairs.size(); ++g) {
    const ContractKey& key = changes.pairs[g];
    // Creates the entry first, so the lookup below finds one and a pair with only negligible sums
    // is still present in the map.
    category_map.ensure(key);
    const MonthCodes& codes = *category_map.find(key);
    std::optional<MonthCodes> filled;
    for (std::size_t m = 0; m < changes.months.size(); ++m) {
      const std::string& month = changes.months[m];
      auto it = codes.find(month);
      if (it != codes.end() && it->second != 0) continue;  // contract codes win
      const double sum = changes.sums[m][g];
      if (is_negligible(sum)) continue;
      // Changes are gathered in a copy, made when the first month needs one, and stored once after
      // the loop. The codes being read are thus never edited in place.
      if (!filled) filled = codes;
      (*filled)[month] = sum > 0 ? 2 : -2;
    }
    if (filled) category_map.assign(key, std::move(*filled));
  }
  return category_map;
}

CategoryMap& augment_category_map_from_ledger(CategoryMap& category_map,
                                              const Table* ledger_diff_df,
                                              const std::vector<MonthLabel>& all_months) {
  return fill_from_ledger_changes(category_map, ledger_pair_changes(ledger_diff_df, all_months));
}

// Each listed pair is first put back to its contract codes and then filled from its ledger rows.
// Without the reset, a 2 or -2 from an earlier fill would survive, because the fill leaves nonzero
// codes alone.
CategoryMap& refill_category_pairs(CategoryMap& base_map, const CategoryMap& contracts_only,
                                   const Table* ledger_diff_df,
                                   const std::vector<MonthLabel>& all_months,
                                   const ContractKeySet& pairs) {
  for (const ContractKey& pair : pairs) {
    if (contracts_only.contains(pair)) {
      // Both maps can hold the same codes here because the fill stores a changed copy and does not
      // write into them.
      base_map.assign_shared(pair, contracts_only.share(pair));
    } else {
      base_map.erase(pair);
    }
  }
  // This exit comes after the reset, so with an empty ledger the pairs still lose their earlier
  // fills.
  if (ledger_diff_df == nullptr || ledger_diff_df->empty() || pairs.empty()) return base_map;
  const Table& diff = *ledger_diff_df;
  // The pairs by the handles of their interned texts, so each row is matched without a string.
  std::unordered_set<std::pair<const std::string*, const std::string*>, HandlePairHash> wanted;
  for (const ContractKey& pair : pairs) {
    wanted.emplace(Value::text(pair.customer_id).text_handle(),
                   Value::text(pair.contract_id).text_handle());
  }
  // Testing the customer alone first spares the rows of other customers the work on the contract
  // id.
  std::unordered_set<const std::string*> wanted_customers;
  for (const auto& [customer, contract] : wanted) wanted_customers.insert(customer);
  const Cells& customers = diff.column("customer_id");
  const Cells& contracts = diff.column("contract_id");
  std::vector<std::size_t> rows;
  TextForms text_of;
  for (std::size_t r = 0; r < diff.rows(); ++r) {
    const Value customer = text_of(customers[r]);
    if (!customer.is_text() || !wanted_customers.contains(customer.text_handle())) continue;
    const Value contract = text_of(contracts[r]);
    if (contract.is_text() && wanted.contains({customer.text_handle(), contract.text_handle()})) {
      rows.push_back(r);
    }
  }
  // The pairs' rows alone, in their order: the fallback sums each pair over its rows in order.
  const Table touched = diff.take_rows(rows);
  fill_from_ledger_changes(base_map, ledger_pair_changes(&touched, all_months));
  return base_map;
}

}  // namespace corvanta
