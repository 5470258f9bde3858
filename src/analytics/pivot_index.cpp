#include "analytics/pivot_index.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analytics/healing.h"
#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/definitions.h"
#include "core/task_pool.h"
#include "table/ops.h"
#include "table/ranked_groups.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

constexpr std::uint16_t kNoCode = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint16_t kNoMonth = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kKeys = 5;
constexpr std::size_t kCustomerName = 1;
constexpr std::size_t kContractId = 2;
constexpr std::size_t kContractName = 3;

// What a row's flags say about it.
enum RowFlag : std::uint8_t {
  kExcluded = 1,          // of no customer: healed, but never pivoted
  kBorrowsCustomer = 2,   // its customer name comes from another row of its customer
  kBorrowsContract = 4,   // its contract name comes from another row of its contract
  kNullCustomerId = 8,    // its customer id was null: it neither borrows nor lends by it
  kNullContractId = 16,   // the same for its contract id
};
constexpr std::uint8_t kBorrows = kBorrowsCustomer | kBorrowsContract;

// Above this share of changed rows a new index costs less than patching the old one.
constexpr std::size_t kPatchAtMostOneIn = 8;

using Lenders = std::unordered_map<const std::string*, std::vector<std::uint32_t>>;

}  // namespace

struct PivotIndex::Parts {
  Table rows;
  PivotRules rules;
  // Set when the index cannot stand in for the plain pivot (missing columns, keys that compare
  // equal without being equal, too many codes or months): every pivot is then made plainly.
  bool plain_only = false;

  std::vector<Value> codes;  // by code: its text, or null
  std::shared_ptr<const std::vector<std::uint16_t>> code_of_row;
  std::shared_ptr<const std::vector<double>> amount_of_row;    // signed as the rules say
  std::shared_ptr<const std::vector<std::uint16_t>> month_of_row;
  std::vector<Value> months;                                    // labels by month id, ascending
  // The layout the index read the dates in, and per code its first row whose date decides
  // the layout of a set (not excluded, date not blank).
  int layout_key = 0;
  std::vector<std::uint32_t> first_dated_row_of_code;

  // Key cells healed as a pivot heals them, in key order; a borrowed name is its sentinel here.
  std::array<std::shared_ptr<const Cells>, kKeys> keys;
  // Per key column a truth value or a number it holds (they never meet in one), else null.
  std::array<Value, kKeys> key_kind;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> borrowers;  // ascending
  // Per id of a borrowing row: the rows that lend a name, ascending.
  Lenders customer_lenders;
  Lenders contract_lenders;

  // The rows whose keys do not depend on the set of codes (not excluded, dated, borrowing
  // nothing), sorted by key and then row; and whether each has the keys of the one before it.
  std::vector<std::uint32_t> order;
  std::vector<char> same_as_prev;

  std::optional<ContractKeySet> changed_pairs;

  [[nodiscard]] const Value& key(std::size_t k, std::uint32_t row) const { return (*keys[k])[row]; }
};

namespace {

using Parts = PivotIndex::Parts;

const Value& missing_info() {
  static const Value v = Value::text(SENTINEL_MISSING_INFO);
  return v;
}

// A row's keys, with the names a pivot's set of codes lends it.
struct Placed {
  std::uint32_t row;
  Value customer_name;
  Value contract_name;
  std::size_t position = 0;  // where it goes among the sorted rows
};

class KeysOf {
 public:
  explicit KeysOf(const Parts& parts) : parts_(parts) {}
  [[nodiscard]] const Value& of(std::uint32_t row, std::size_t k) const { return parts_.key(k, row); }
  [[nodiscard]] const Value& of(const Placed& p, std::size_t k) const {
    if (k == kCustomerName) return p.customer_name;
    if (k == kContractName) return p.contract_name;
    return parts_.key(k, p.row);
  }
  // compare_keys over the five keys, then the row.
  template <typename A, typename B>
  [[nodiscard]] int compare(const A& a, std::uint32_t row_a, const B& b, std::uint32_t row_b) const {
    for (std::size_t k = 0; k < kKeys; ++k) {
      const int c = compare_keys(of(a, k), of(b, k));
      if (c != 0) return c;
    }
    return row_a < row_b ? -1 : (row_a > row_b ? 1 : 0);
  }
  template <typename A, typename B>
  [[nodiscard]] bool same(const A& a, const B& b) const {
    for (std::size_t k = 0; k < kKeys; ++k) {
      if (!same_key(of(a, k), of(b, k))) return false;
    }
    return true;
  }

 private:
  const Parts& parts_;
};

// The code of every row, its code column read as the rules say; none for a row that no set of
// codes can pick.
void code_rows(Parts& parts) {
  const PivotRules& rules = parts.rules;
  const Cells& column = parts.rows.column(rules.code_column);
  auto codes = std::make_shared<std::vector<std::uint16_t>>(column.size(), kNoCode);
  std::unordered_map<const std::string*, std::uint16_t> code_of_text;
  std::uint16_t null_code = kNoCode;
  ValueIndex distinct{ValueMatch::Exact};  // 1 and 1.0 have different texts
  std::vector<std::uint16_t> code_of_distinct;
  for (std::size_t r = 0; r < column.size(); ++r) {
    const std::uint32_t id = distinct.insert(column[r]);
    if (id == code_of_distinct.size()) {
      std::uint16_t code = kNoCode;
      if (column[r].is_null()) {
        if (rules.null_code_is_a_code) {
          if (null_code == kNoCode) {
            null_code = static_cast<std::uint16_t>(parts.codes.size());
            parts.codes.push_back(Value::null());
          }
          code = null_code;
        }
      } else {
        Value text = text_form(column[r]);
        if (rules.code_up_to_dash) {
          const std::string_view whole = text.as_text();
          text = Value::text(whole.substr(0, whole.find('-')));
        }
        const auto [it, added] = code_of_text.try_emplace(
            text.text_handle(), static_cast<std::uint16_t>(parts.codes.size()));
        if (added) parts.codes.push_back(text);
        code = it->second;
      }
      if (parts.codes.size() >= kNoCode) {
        parts.plain_only = true;
        return;
      }
      code_of_distinct.push_back(code);
    }
    (*codes)[r] = code_of_distinct[id];
  }
  if (rules.terminated_rows_drop && parts.rows.has("status")) {
    const std::vector<char> terminated = test_texts(parts.rows.column("status"), is_terminated);
    for (std::size_t r = 0; r < terminated.size(); ++r) {
      if (terminated[r]) (*codes)[r] = kNoCode;
    }
  }
  parts.code_of_row = std::move(codes);
}

// Whether the row can lend its name by the id of `pair` (0 customer, 1 contract) to a row of a
// set that holds it.
bool lends_by(const Parts& parts, std::size_t pair, std::uint32_t row, const Cells& names) {
  const std::uint8_t null_id = pair == 0 ? kNullCustomerId : kNullContractId;
  return (*parts.code_of_row)[row] != kNoCode && (parts.flags[row] & null_id) == 0 &&
         lends_name(names[row]) &&
         (!parts.rules.lenders_must_be_dated || (*parts.month_of_row)[row] != kNoMonth);
}

// The rows that lend a name by the ids of `pair`, per id of `wanted`, ascending.
Lenders lenders_of(const Parts& parts, std::size_t pair,
                   const std::unordered_set<const std::string*>& wanted) {
  Lenders lenders;
  if (wanted.empty() || !parts.rows.has(NAMED_IDS[pair].name)) return lenders;
  const Cells& ids = *parts.keys[pair == 0 ? 0 : kContractId];
  const Cells& names = parts.rows.column(NAMED_IDS[pair].name);
  for (std::uint32_t r = 0; r < ids.size(); ++r) {
    if (!ids[r].is_text() || !wanted.contains(ids[r].text_handle())) continue;
    if (lends_by(parts, pair, r, names)) lenders[ids[r].text_handle()].push_back(r);
  }
  return lenders;
}

// The ids that borrowing rows need lenders for, by pair.
std::unordered_set<const std::string*> borrowed_ids(const Parts& parts, std::size_t pair) {
  const std::uint8_t borrows = pair == 0 ? kBorrowsCustomer : kBorrowsContract;
  const Cells& ids = *parts.keys[pair == 0 ? 0 : kContractId];
  std::unordered_set<const std::string*> wanted;
  for (std::uint32_t row : parts.borrowers) {
    if (parts.flags[row] & borrows) wanted.insert(ids[row].text_handle());
  }
  return wanted;
}

void find_lenders(Parts& parts) {
  parts.customer_lenders = lenders_of(parts, 0, borrowed_ids(parts, 0));
  parts.contract_lenders = lenders_of(parts, 1, borrowed_ids(parts, 1));
}

// Heals the key columns as a pivot would, leaving what depends on the set of codes to the pivot.
void heal_keys(Parts& parts) {
  Table keys;
  for (const std::string& name : parts.rules.key_names) {
    if (parts.rows.has(name)) keys.add_column(name, parts.rows.column(name));
  }
  heal_key_ids(keys);
  const std::size_t n = parts.rows.rows();
  parts.flags.assign(n, 0);
  for (std::size_t pair = 0; pair < std::size(NAMED_IDS); ++pair) {
    if (!keys.has(NAMED_IDS[pair].id)) continue;
    const Cells& ids = keys.column(NAMED_IDS[pair].id);
    const std::uint8_t null_id = pair == 0 ? kNullCustomerId : kNullContractId;
    const std::uint8_t borrows = pair == 0 ? kBorrowsCustomer : kBorrowsContract;
    const bool has_names = keys.has(NAMED_IDS[pair].name);
    const Cells* names = has_names ? &keys.column(NAMED_IDS[pair].name) : nullptr;
    for (std::size_t r = 0; r < n; ++r) {
      if (ids[r].is_null()) {
        parts.flags[r] |= null_id;
      } else if (names != nullptr && (*names)[r].is_null()) {
        parts.flags[r] |= borrows;
      }
    }
  }
  fill_key_gaps(keys, parts.rules.key_names);
  for (std::size_t k = 0; k < kKeys; ++k) {
    parts.keys[k] = std::make_shared<const Cells>(keys.column(parts.rules.key_names[k]));
    if (!compare_equal_means_same_key(*parts.keys[k])) parts.plain_only = true;
    const auto kind = std::find_if(parts.keys[k]->begin(), parts.keys[k]->end(),
                                   [](const Value& v) { return v.is_bool() || v.is_number(); });
    if (kind != parts.keys[k]->end()) parts.key_kind[k] = *kind;
  }
  const Cells& customers = *parts.keys[0];
  for (std::size_t r = 0; r < n; ++r) {
    if (parts.rules.missing_customers_drop && customers[r] == missing_info()) {
      parts.flags[r] |= kExcluded;
    }
    if (parts.flags[r] & kBorrows) parts.borrowers.push_back(static_cast<std::uint32_t>(r));
  }
}

// Months and amounts, read as a pivot reads them: rows left out after healing have no date.
void read_months_and_amounts(Parts& parts) {
  const std::size_t n = parts.rows.rows();
  Cells dates = parts.rows.column(parts.rules.date_column);
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  for (std::size_t r = 0; r < n; ++r) {
    if (parts.flags[r] & kExcluded) dates[r] = Value::null();
  }
  const auto first = std::find_if_not(dates.begin(), dates.end(), is_blank_date);
  parts.layout_key = first == dates.end() ? 0 : date_layout_key(*first);
  const Cells labels = month_labels(dates);

  ValueIndex distinct;
  std::vector<std::uint32_t> distinct_of_row(n, kNoRow);
  for (std::size_t r = 0; r < n; ++r) {
    if (labels[r].is_text()) distinct_of_row[r] = distinct.insert(labels[r]);
  }
  std::vector<std::uint32_t> by_label(distinct.size());
  for (std::uint32_t i = 0; i < by_label.size(); ++i) by_label[i] = i;
  std::sort(by_label.begin(), by_label.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_keys(distinct.values()[a], distinct.values()[b]) < 0;
  });
  if (by_label.size() >= kNoMonth) {
    parts.plain_only = true;
    return;
  }
  std::vector<std::uint16_t> month_of_distinct(by_label.size());
  for (std::size_t m = 0; m < by_label.size(); ++m) {
    month_of_distinct[by_label[m]] = static_cast<std::uint16_t>(m);
    parts.months.push_back(distinct.values()[by_label[m]]);
  }
  auto months = std::make_shared<std::vector<std::uint16_t>>(n, kNoMonth);
  for (std::size_t r = 0; r < n; ++r) {
    if (distinct_of_row[r] != kNoRow) (*months)[r] = month_of_distinct[distinct_of_row[r]];
  }
  parts.month_of_row = std::move(months);

  parts.first_dated_row_of_code.assign(parts.codes.size(), kNoRow);
  for (std::size_t r = n; r-- > 0;) {
    if (codes[r] != kNoCode && !is_blank_date(dates[r])) {
      parts.first_dated_row_of_code[codes[r]] = static_cast<std::uint32_t>(r);
    }
  }
  auto amounts =
      std::make_shared<std::vector<double>>(parse_amounts(parts.rows.column("amount")));
  if (parts.rules.amount_sign != 1.0) {
    for (double& a : *amounts) a *= parts.rules.amount_sign;
  }
  parts.amount_of_row = std::move(amounts);
}

bool sorts_plainly(const Parts& parts, std::uint32_t row) {
  return (*parts.code_of_row)[row] != kNoCode && (*parts.month_of_row)[row] != kNoMonth &&
         (parts.flags[row] & (kExcluded | kBorrows)) == 0;
}

void mark_same_as_prev(Parts& parts) {
  const KeysOf keys(parts);
  parts.same_as_prev.assign(parts.order.size(), 0);
  for_each_part(parts.order.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
      parts.same_as_prev[i] = keys.same(parts.order[i - 1], parts.order[i]) ? 1 : 0;
    }
  });
}

void sort_rows(Parts& parts) {
  std::vector<std::size_t> plain;
  for (std::uint32_t r = 0; r < parts.rows.rows(); ++r) {
    if (sorts_plainly(parts, r)) plain.push_back(r);
  }
  Table keys;
  for (std::size_t k = 0; k < kKeys; ++k) keys.add_column(parts.rules.key_names[k], *parts.keys[k]);
  const std::size_t key_cols[] = {0, 1, 2, 3, 4};
  const Groups groups = group_rows_ranked(keys, key_cols, plain);
  // The rows of each group, ascending, one group after another.
  std::vector<std::uint32_t> start(groups.count() + 1, 0);
  for (std::size_t r : plain) ++start[groups.group_of_row[r] + 1];
  for (std::size_t g = 0; g < groups.count(); ++g) start[g + 1] += start[g];
  parts.order.resize(plain.size());
  for (std::size_t r : plain) {
    parts.order[start[groups.group_of_row[r]]++] = static_cast<std::uint32_t>(r);
  }
  mark_same_as_prev(parts);
}

std::shared_ptr<const Parts> index_rows(const Table& rows, PivotRules rules) {
  auto parts = std::make_shared<Parts>();
  parts->rows = rows;
  parts->rules = std::move(rules);
  if (!rows.has(parts->rules.code_column) || !rows.has(parts->rules.date_column) ||
      !rows.has("amount") || rows.rows() >= kNoRow) {
    parts->plain_only = true;
    return parts;
  }
  code_rows(*parts);
  if (parts->plain_only) return parts;
  heal_keys(*parts);
  if (parts->plain_only) return parts;
  read_months_and_amounts(*parts);
  if (parts->plain_only) return parts;
  find_lenders(*parts);
  sort_rows(*parts);
  return parts;
}

// The first row of the set that lends a name to the id, or none.
std::optional<std::uint32_t> first_lender(const Lenders& lenders, const Value& id,
                                          const std::vector<std::uint16_t>& codes,
                                          const std::vector<char>& allowed) {
  const auto it = lenders.find(id.text_handle());
  if (it == lenders.end()) return std::nullopt;
  for (std::uint32_t row : it->second) {
    if (allowed[codes[row]]) return row;
  }
  return std::nullopt;
}

// The set's borrowing rows with the names it lends them, in key order, each with its place
// among the sorted rows.
std::vector<Placed> place_borrowers(const Parts& parts, const std::vector<char>& allowed) {
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  std::vector<Placed> placed;
  for (std::uint32_t row : parts.borrowers) {
    if (codes[row] == kNoCode || !allowed[codes[row]] || (parts.flags[row] & kExcluded) ||
        (*parts.month_of_row)[row] == kNoMonth) {
      continue;
    }
    Placed p{row, parts.key(kCustomerName, row), parts.key(kContractName, row)};
    if (parts.flags[row] & kBorrowsCustomer) {
      if (auto lender = first_lender(parts.customer_lenders, parts.key(0, row), codes, allowed)) {
        p.customer_name = parts.key(kCustomerName, *lender);
      }
    }
    if (parts.flags[row] & kBorrowsContract) {
      if (auto lender =
              first_lender(parts.contract_lenders, parts.key(kContractId, row), codes, allowed)) {
        p.contract_name = parts.key(kContractName, *lender);
      }
    }
    placed.push_back(std::move(p));
  }
  const KeysOf keys(parts);
  std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
    return keys.compare(a, a.row, b, b.row) < 0;
  });
  for (Placed& p : placed) {
    p.position = static_cast<std::size_t>(
        std::partition_point(parts.order.begin(), parts.order.end(),
                             [&](std::uint32_t row) { return keys.compare(row, row, p, p.row) < 0; }) -
        parts.order.begin());
  }
  return placed;
}

// The rows of one pivot in pivot order, grouped: every group's rows ascending.
struct Grouping {
  std::vector<std::uint32_t> rows;
  std::vector<std::size_t> group_start;  // one past the end last
  // Per group: its first row, and the borrowing row it is when that lends the keys.
  std::vector<std::uint32_t> first_row;
  std::vector<const Placed*> first_placed;
};

Grouping group_rows_of(const Parts& parts, const std::vector<char>& allowed,
                        const std::vector<Placed>& placed) {
  const KeysOf keys(parts);
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  Grouping out;
  // The last row taken: a run number of the sorted rows, or the borrowing one.
  bool any = false;
  std::size_t last_run = 0;
  const Placed* last_placed = nullptr;
  std::uint32_t last_row = 0;
  const auto start_group = [&](std::uint32_t row, const Placed* p) {
    out.group_start.push_back(out.rows.size());
    out.first_row.push_back(row);
    out.first_placed.push_back(p);
  };
  const auto take_placed = [&](const Placed& p) {
    const bool same = any && (last_placed != nullptr ? keys.same(*last_placed, p)
                                                     : keys.same(last_row, p));
    if (!same) start_group(p.row, &p);
    out.rows.push_back(p.row);
    any = true;
    last_placed = &p;
    last_row = p.row;
  };
  std::size_t next_placed = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < parts.order.size(); ++i) {
    if (i > 0 && !parts.same_as_prev[i]) ++run;
    while (next_placed < placed.size() && placed[next_placed].position == i) {
      take_placed(placed[next_placed++]);
    }
    const std::uint32_t row = parts.order[i];
    if (!allowed[codes[row]]) continue;
    const bool same = any && (last_placed != nullptr ? keys.same(*last_placed, row)
                                                     : last_run == run);
    if (!same) start_group(row, nullptr);
    out.rows.push_back(row);
    any = true;
    last_placed = nullptr;
    last_run = run;
    last_row = row;
  }
  while (next_placed < placed.size()) take_placed(placed[next_placed++]);
  out.group_start.push_back(out.rows.size());
  return out;
}

Table pivot_of(const Parts& parts, const Grouping& grouping) {
  const std::size_t count = grouping.first_row.size();
  const std::vector<std::uint16_t>& month_of_row = *parts.month_of_row;
  const std::vector<double>& amounts = *parts.amount_of_row;
  std::vector<char> used(parts.months.size(), 0);
  for (std::uint32_t row : grouping.rows) used[month_of_row[row]] = 1;
  std::vector<std::size_t> column_of_month(parts.months.size(), 0);
  std::vector<std::size_t> used_months;
  for (std::size_t m = 0; m < used.size(); ++m) {
    if (!used[m]) continue;
    column_of_month[m] = used_months.size();
    used_months.push_back(m);
  }

  const KeysOf keys(parts);
  std::array<Cells, kKeys> key_cells;
  for (Cells& cells : key_cells) cells.resize(count);
  // The columns are taken from the heap of the calling thread, so that their memory, once freed,
  // serves the next pivot rather than lie idle with a worker; the workers only fill them.
  std::vector<Cells> sums(used_months.size());
  for (Cells& column : sums) column.reserve(count);
  std::vector<Task> fill_columns;
  for (Cells& column : sums) {
    fill_columns.emplace_back([&column, count] { column.assign(count, Value::real(0.0)); });
  }
  run_side_by_side_if_large(count, fill_columns);
  // Each group's rows are summed in row order, months apart, as month_pivot sums them.
  for_each_part(count, [&](std::size_t from, std::size_t to) {
    std::vector<CompensatedSum> cell(used_months.size());
    std::vector<std::size_t> touched;
    for (std::size_t g = from; g < to; ++g) {
      for (std::size_t i = grouping.group_start[g]; i < grouping.group_start[g + 1]; ++i) {
        const std::uint32_t row = grouping.rows[i];
        const std::size_t c = column_of_month[month_of_row[row]];
        if (std::find(touched.begin(), touched.end(), c) == touched.end()) touched.push_back(c);
        cell[c].add(amounts[row]);
      }
      for (std::size_t c : touched) {
        sums[c][g] = Value::real(cell[c].value());
        cell[c] = CompensatedSum{};
      }
      touched.clear();
      for (std::size_t k = 0; k < kKeys; ++k) {
        const Placed* p = grouping.first_placed[g];
        key_cells[k][g] = p != nullptr ? keys.of(*p, k) : keys.of(grouping.first_row[g], k);
      }
    }
  });

  Table out;
  for (std::size_t k = 0; k < kKeys; ++k) out.add_column(parts.rules.key_names[k], std::move(key_cells[k]));
  for (std::size_t c = 0; c < used_months.size(); ++c) {
    out.add_column(std::string(parts.months[used_months[c]].as_text()), std::move(sums[c]));
  }
  return out;
}

}  // namespace

PivotIndex::PivotIndex() : PivotIndex(Table{}, PivotRules{}) {}

PivotIndex::PivotIndex(const Table& rows, PivotRules rules)
    : parts_(index_rows(rows, std::move(rules))) {}

PivotIndex::PivotIndex(std::shared_ptr<const Parts> parts) : parts_(std::move(parts)) {}

const Table& PivotIndex::rows() const { return parts_->rows; }

const std::optional<ContractKeySet>& PivotIndex::changed_pairs() const {
  return parts_->changed_pairs;
}

std::optional<Table> PivotIndex::pivot(const std::function<bool(const Value& code)>& keep) const {
  const Parts& parts = *parts_;
  if (parts.plain_only) return std::nullopt;
  std::vector<char> allowed(parts.codes.size(), 0);
  std::uint32_t first_dated = kNoRow;
  for (std::size_t code = 0; code < parts.codes.size(); ++code) {
    if (!keep(parts.codes[code])) continue;
    allowed[code] = 1;
    first_dated = std::min(first_dated, parts.first_dated_row_of_code[code]);
  }
  // The set's first date picks how its dates read; the index read them one way only.
  if (first_dated != kNoRow &&
      date_layout_key(parts.rows.column(parts.rules.date_column)[first_dated]) !=
          parts.layout_key) {
    return std::nullopt;
  }
  const std::vector<Placed> placed = place_borrowers(parts, allowed);
  return pivot_of(parts, group_rows_of(parts, allowed, placed));
}

namespace {

// The rows whose contract cells differ between the two tables, or none when the tables
// differ otherwise (other columns not shared, other names or row counts).
std::optional<std::vector<std::uint32_t>> changed_contracts(const Table& before,
                                                            const Table& after) {
  if (before.names() != after.names() || before.rows() != after.rows()) return std::nullopt;
  std::vector<std::size_t> contract_cols;
  for (std::size_t c = 0; c < before.cols(); ++c) {
    const std::string& name = before.name(c);
    if (name == "contract_id" || name == "contract_name") {
      contract_cols.push_back(c);
    } else if (&before.column(c) != &after.column(c)) {
      return std::nullopt;
    }
  }
  std::vector<std::uint32_t> changed;
  for (std::uint32_t r = 0; r < before.rows(); ++r) {
    for (std::size_t c : contract_cols) {
      if (!(before.at(r, c) == after.at(r, c))) {
        changed.push_back(r);
        break;
      }
    }
  }
  return changed;
}

// The pairs of every row whose contract is one that the changed rows left or joined,
// before and after: a row may borrow its contract name from any other of its contract.
ContractKeySet touched_pairs(const Parts& before, const Parts& after,
                             const std::vector<std::uint32_t>& changed) {
  ContractKeySet pairs;
  const auto add = [&pairs](const Parts& parts, std::uint32_t row) {
    pairs.insert({text_form_string(parts.key(0, row)), text_form_string(parts.key(kContractId, row))});
  };
  std::unordered_set<const std::string*> contracts;
  for (std::uint32_t row : changed) {
    for (const Parts* parts : {&before, &after}) {
      if (parts->key(kContractId, row).is_text()) {
        contracts.insert(parts->key(kContractId, row).text_handle());
      }
    }
    add(before, row);
  }
  for (std::uint32_t row = 0; row < after.rows.rows(); ++row) {
    const Value& contract = after.key(kContractId, row);
    if (contract.is_text() && contracts.contains(contract.text_handle())) add(after, row);
  }
  return pairs;
}

}  // namespace

PivotIndex PivotIndex::with_rows(const Table& rows) const {
  const Parts& old = *parts_;
  const std::optional<std::vector<std::uint32_t>> changed =
      old.plain_only ? std::nullopt : changed_contracts(old.rows, rows);
  if (!changed || changed->size() * kPatchAtMostOneIn > rows.rows() ||
      !rows.has("contract_id") || !rows.has("contract_name")) {
    return PivotIndex(rows, old.rules);
  }
  auto parts = std::make_shared<Parts>(old);
  parts->rows = rows;
  if (changed->empty()) {
    parts->changed_pairs.emplace();
    return PivotIndex(std::shared_ptr<const Parts>(std::move(parts)));
  }

  // The changed rows' contract cells, healed as the whole column would be.
  Table contracts;
  contracts.add_column("contract_id", rows.column("contract_id"));
  contracts.add_column("contract_name", rows.column("contract_name"));
  contracts = contracts.take_rows(std::vector<std::size_t>(changed->begin(), changed->end()));
  heal_key_ids(contracts);
  const Cells step_one_ids = contracts.column("contract_id");
  const Cells raw_names = contracts.column("contract_name");
  fill_key_gaps(contracts, std::array<std::string, 2>{"contract_id", "contract_name"});
  Cells ids = *old.keys[kContractId];
  Cells names = *old.keys[kContractName];
  std::unordered_set<const std::string*> touched_ids;
  constexpr auto kContractFlags = static_cast<std::uint8_t>(kBorrowsContract | kNullContractId);
  for (std::size_t i = 0; i < changed->size(); ++i) {
    const std::uint32_t row = (*changed)[i];
    if (old.key(kContractId, row).is_text()) {
      touched_ids.insert(old.key(kContractId, row).text_handle());
    }
    ids[row] = contracts.at(i, 0);
    names[row] = contracts.at(i, 1);
    if (ids[row].is_text()) touched_ids.insert(ids[row].text_handle());
    parts->flags[row] &= static_cast<std::uint8_t>(~kContractFlags);
    if (step_one_ids[i].is_null()) {
      parts->flags[row] |= kNullContractId;
    } else if (raw_names[i].is_null()) {
      parts->flags[row] |= kBorrowsContract;
    }
  }
  // The old cells passed the test; what the new ones bring must pass beside them.
  for (std::size_t i = 0; i < 2; ++i) {
    Cells probe = contracts.column(i);
    const Value& kind = old.key_kind[i == 0 ? kContractId : kContractName];
    if (!kind.is_null()) probe.push_back(kind);
    if (!compare_equal_means_same_key(probe)) return PivotIndex(rows, old.rules);
  }
  parts->keys[kContractId] = std::make_shared<const Cells>(std::move(ids));
  parts->keys[kContractName] = std::make_shared<const Cells>(std::move(names));
  parts->changed_pairs = touched_pairs(old, *parts, *changed);

  parts->borrowers.clear();
  for (std::uint32_t r = 0; r < rows.rows(); ++r) {
    if (parts->flags[r] & kBorrows) parts->borrowers.push_back(r);
  }
  // Lenders of the contracts the change touched, read again; those of others stay.
  std::unordered_set<const std::string*> wanted;
  for (const std::string* id : borrowed_ids(*parts, 1)) {
    if (touched_ids.contains(id) || !parts->contract_lenders.contains(id)) wanted.insert(id);
  }
  Lenders fresh = lenders_of(*parts, 1, wanted);
  for (const std::string* id : wanted) parts->contract_lenders.erase(id);
  for (auto& [id, lending] : fresh) parts->contract_lenders[id] = std::move(lending);

  // The unchanged rows keep their order; the changed ones go where their new keys sort.
  std::vector<char> is_changed(rows.rows(), 0);
  for (std::uint32_t row : *changed) is_changed[row] = 1;
  std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> kept_from;  // each kept row's place in the old order
  kept.reserve(old.order.size());
  kept_from.reserve(old.order.size());
  for (std::uint32_t i = 0; i < old.order.size(); ++i) {
    if (is_changed[old.order[i]]) continue;
    kept.push_back(old.order[i]);
    kept_from.push_back(i);
  }
  const KeysOf keys(*parts);
  std::vector<std::uint32_t> moved;
  for (std::uint32_t row : *changed) {
    if (sorts_plainly(*parts, row)) moved.push_back(row);
  }
  std::sort(moved.begin(), moved.end(), [&](std::uint32_t a, std::uint32_t b) {
    return keys.compare(a, a, b, b) < 0;
  });
  parts->order.clear();
  parts->order.reserve(kept.size() + moved.size());
  std::vector<std::uint32_t> origin;  // place in the old order, or none for a moved row
  origin.reserve(kept.size() + moved.size());
  std::size_t from = 0;
  for (std::uint32_t row : moved) {
    const auto at = static_cast<std::size_t>(
        std::partition_point(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end(),
                             [&](std::uint32_t other) {
                               return keys.compare(other, other, row, row) < 0;
                             }) -
        kept.begin());
    for (; from < at; ++from) {
      parts->order.push_back(kept[from]);
      origin.push_back(kept_from[from]);
    }
    parts->order.push_back(row);
    origin.push_back(kNoRow);
  }
  for (; from < kept.size(); ++from) {
    parts->order.push_back(kept[from]);
    origin.push_back(kept_from[from]);
  }
  // Neighbours that were neighbours before keep their mark; only the seams are compared again.
  parts->same_as_prev.assign(parts->order.size(), 0);
  for (std::size_t i = 1; i < parts->order.size(); ++i) {
    parts->same_as_prev[i] = origin[i] != kNoRow && origin[i - 1] != kNoRow &&
                                     origin[i] == origin[i - 1] + 1
                                 ? old.same_as_prev[origin[i]]
                                 : (keys.same(parts->order[i - 1], parts->order[i]) ? 1 : 0);
  }
  return PivotIndex(std::shared_ptr<const Parts>(std::move(parts)));
}

}  // namespace corvanta
