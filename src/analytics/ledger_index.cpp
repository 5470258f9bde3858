#include "analytics/ledger_index.h"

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
#include "analytics/pivots.h"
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

// What a posting's flags say about it.
enum RowFlag : std::uint8_t {
  kExcluded = 1,          // of no customer: healed, but never pivoted
  kBorrowsCustomer = 2,   // its customer name comes from another posting of its customer
  kBorrowsContract = 4,   // its contract name comes from another posting of its contract
};
constexpr std::uint8_t kBorrows = kBorrowsCustomer | kBorrowsContract;

// Above this share of changed postings a new index costs less than patching the old one.
constexpr std::size_t kPatchAtMostOneIn = 8;

using Lenders = std::unordered_map<const std::string*, std::vector<std::uint32_t>>;

}  // namespace

struct LedgerIndex::Parts {
  Table rows;
  // Set when the index cannot stand in for the plain pivot (missing columns, keys that compare
  // equal without being equal, too many accounts or months): every pivot is then made plainly.
  bool plain_only = false;
  std::array<std::string, kKeys> key_names;

  std::unordered_map<std::string, std::uint16_t> code_of_account;  // base account -> code
  std::shared_ptr<const std::vector<std::uint16_t>> code_of_row;
  std::shared_ptr<const std::vector<double>> amount_of_row;    // sign reversed
  std::shared_ptr<const std::vector<std::uint16_t>> month_of_row;
  std::vector<Value> months;                                    // labels by month id, ascending
  // The layout the index read the dates in, and per code its first posting whose date decides
  // the layout of a set (not excluded, date not blank).
  int layout_key = 0;
  std::vector<std::uint32_t> first_dated_row_of_code;

  // Key cells healed as a pivot heals them, in key order; a borrowed name is its sentinel here.
  std::array<std::shared_ptr<const Cells>, kKeys> keys;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> borrowers;  // ascending
  // Per id of a borrowing posting: the postings that lend a name, ascending.
  Lenders customer_lenders;
  Lenders contract_lenders;

  // The postings whose keys do not depend on the account set (not excluded, dated, borrowing
  // nothing), sorted by key and then row; and whether each has the keys of the one before it.
  std::vector<std::uint32_t> order;
  std::vector<char> same_as_prev;

  std::optional<ContractKeySet> changed_pairs;

  [[nodiscard]] const Value& key(std::size_t k, std::uint32_t row) const { return (*keys[k])[row]; }
};

namespace {

using Parts = LedgerIndex::Parts;

const Value& missing_info() {
  static const Value v = Value::text(SENTINEL_MISSING_INFO);
  return v;
}

// A posting's keys, with the names a pivot's account set lends it.
struct Placed {
  std::uint32_t row;
  Value customer_name;
  Value contract_name;
  std::size_t position = 0;  // where it goes among the sorted postings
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

// Base account codes of the postings; none for a null account.
void code_accounts(Parts& parts) {
  const Cells& accounts = parts.rows.column("account");
  auto codes = std::make_shared<std::vector<std::uint16_t>>(accounts.size(), kNoCode);
  ValueIndex distinct{ValueMatch::Exact};  // 1 and 1.0 have different texts
  std::vector<std::uint16_t> code_of_distinct;
  for (std::size_t r = 0; r < accounts.size(); ++r) {
    const std::uint32_t id = distinct.insert(accounts[r]);
    if (id == code_of_distinct.size()) {
      std::uint16_t code = kNoCode;
      if (!accounts[r].is_null()) {
        const Value text = text_form(accounts[r]);
        const std::string_view account = text.as_text();
        const std::string base(account.substr(0, account.find('-')));
        auto [it, added] = parts.code_of_account.try_emplace(
            base, static_cast<std::uint16_t>(parts.code_of_account.size()));
        if (parts.code_of_account.size() >= kNoCode) {
          parts.plain_only = true;
          return;
        }
        code = it->second;
      }
      code_of_distinct.push_back(code);
    }
    (*codes)[r] = code_of_distinct[id];
  }
  parts.code_of_row = std::move(codes);
}

// The postings of `ids` (a step-one id column) that lend their name, per id that a borrowing
// posting needs; rows of no account never lend, since no account set holds them.
Lenders lenders_of(const Cells& ids, const Cells& names, const std::vector<std::uint16_t>& codes,
                   const std::unordered_set<const std::string*>& wanted) {
  Lenders lenders;
  if (wanted.empty()) return lenders;
  for (std::size_t r = 0; r < ids.size(); ++r) {
    if (!ids[r].is_text() || codes[r] == kNoCode || !lends_name(names[r])) continue;
    if (wanted.contains(ids[r].text_handle())) {
      lenders[ids[r].text_handle()].push_back(static_cast<std::uint32_t>(r));
    }
  }
  return lenders;
}

// Heals the key columns as a pivot would, leaving what depends on the account set to the pivot.
void heal_keys(Parts& parts) {
  Table keys;
  for (const std::string& name : parts.key_names) {
    if (parts.rows.has(name)) keys.add_column(name, parts.rows.column(name));
  }
  heal_key_ids(keys);
  const std::size_t n = parts.rows.rows();
  parts.flags.assign(n, 0);
  std::unordered_set<const std::string*> customer_ids;
  std::unordered_set<const std::string*> contract_ids;
  for (const NamedId& pair : NAMED_IDS) {
    if (!keys.has(pair.id) || !keys.has(pair.name)) continue;
    const bool customer = pair.id == NAMED_IDS[0].id;
    const Cells& ids = keys.column(pair.id);
    const Cells& names = keys.column(pair.name);
    for (std::size_t r = 0; r < n; ++r) {
      if (!names[r].is_null() || ids[r].is_null()) continue;
      parts.flags[r] |= customer ? kBorrowsCustomer : kBorrowsContract;
      (customer ? customer_ids : contract_ids).insert(ids[r].text_handle());
    }
    (customer ? parts.customer_lenders : parts.contract_lenders) =
        lenders_of(ids, names, *parts.code_of_row, customer ? customer_ids : contract_ids);
  }
  fill_key_gaps(keys, parts.key_names);
  for (std::size_t k = 0; k < kKeys; ++k) {
    parts.keys[k] = std::make_shared<const Cells>(keys.column(parts.key_names[k]));
    if (!compare_equal_means_same_key(*parts.keys[k])) parts.plain_only = true;
  }
  const Cells& customers = *parts.keys[0];
  for (std::size_t r = 0; r < n; ++r) {
    if (customers[r] == missing_info()) parts.flags[r] |= kExcluded;
    if (parts.flags[r] & kBorrows) parts.borrowers.push_back(static_cast<std::uint32_t>(r));
  }
}

// Months and amounts, read as a pivot reads them: postings of no customer have no date.
void read_months_and_amounts(Parts& parts) {
  const std::size_t n = parts.rows.rows();
  Cells dates = parts.rows.column("posting_date");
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

  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  parts.first_dated_row_of_code.assign(parts.code_of_account.size(), kNoRow);
  for (std::size_t r = n; r-- > 0;) {
    if (codes[r] != kNoCode && !is_blank_date(dates[r])) {
      parts.first_dated_row_of_code[codes[r]] = static_cast<std::uint32_t>(r);
    }
  }
  auto amounts = std::make_shared<std::vector<double>>(parse_amounts(parts.rows.column("amount")));
  for (double& a : *amounts) a = -a;  // the ledger books revenue as credits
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
  for (std::size_t k = 0; k < kKeys; ++k) keys.add_column(parts.key_names[k], *parts.keys[k]);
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

std::shared_ptr<const Parts> index_rows(const Table& rows) {
  auto parts = std::make_shared<Parts>();
  parts->rows = rows;
  const std::string ref_col = reference_column(rows);
  parts->key_names = {"customer_id", "customer_name", "contract_id", "contract_name", ref_col};
  if (!rows.has("account") || !rows.has("posting_date") || !rows.has("amount") ||
      rows.rows() >= kNoRow) {
    parts->plain_only = true;
    return parts;
  }
  code_accounts(*parts);
  if (parts->plain_only) return parts;
  heal_keys(*parts);
  if (parts->plain_only) return parts;
  read_months_and_amounts(*parts);
  if (parts->plain_only) return parts;
  sort_rows(*parts);
  return parts;
}

// The first posting of the set that lends a name to the id, or none.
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

// The set's borrowing postings with the names it lends them, in key order, each with its place
// among the sorted postings.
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

// The postings of one pivot in pivot order, grouped: every group's rows ascending.
struct Grouping {
  std::vector<std::uint32_t> rows;
  std::vector<std::size_t> group_start;  // one past the end last
  // Per group: its first row, and the borrowing posting it is when that lends the keys.
  std::vector<std::uint32_t> first_row;
  std::vector<const Placed*> first_placed;
};

Grouping group_postings(const Parts& parts, const std::vector<char>& allowed,
                        const std::vector<Placed>& placed) {
  const KeysOf keys(parts);
  const std::vector<std::uint16_t>& codes = *parts.code_of_row;
  Grouping out;
  // The last posting taken: a run number of the sorted postings, or the borrowing one.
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
  std::vector<Cells> sums(used_months.size());
  std::vector<Task> fill_columns;
  for (Cells& column : sums) {
    fill_columns.emplace_back([&column, count] { column.assign(count, Value::real(0.0)); });
  }
  run_side_by_side_if_large(count, fill_columns);
  // Each group's postings are summed in row order, months apart, as month_pivot sums them.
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
  for (std::size_t k = 0; k < kKeys; ++k) out.add_column(parts.key_names[k], std::move(key_cells[k]));
  for (std::size_t c = 0; c < used_months.size(); ++c) {
    out.add_column(std::string(parts.months[used_months[c]].as_text()), std::move(sums[c]));
  }
  return out;
}

}  // namespace

LedgerIndex::LedgerIndex() : LedgerIndex(Table{}) {}

LedgerIndex::LedgerIndex(const Table& ledger_rows) : parts_(index_rows(ledger_rows)) {}

LedgerIndex::LedgerIndex(std::shared_ptr<const Parts> parts) : parts_(std::move(parts)) {}

const Table& LedgerIndex::rows() const { return parts_->rows; }

const std::optional<ContractKeySet>& LedgerIndex::changed_pairs() const {
  return parts_->changed_pairs;
}

Table LedgerIndex::pivot(std::span<const std::string> allowed_accounts) const {
  const Parts& parts = *parts_;
  if (parts.plain_only) return build_ledger_pivot(parts.rows, allowed_accounts);
  std::vector<char> allowed(parts.code_of_account.size(), 0);
  std::uint32_t first_dated = kNoRow;
  for (const std::string& account : allowed_accounts) {
    const auto it = parts.code_of_account.find(account);
    if (it == parts.code_of_account.end()) continue;
    allowed[it->second] = 1;
    first_dated = std::min(first_dated, parts.first_dated_row_of_code[it->second]);
  }
  // The set's first date picks how its dates read; the index read them one way only.
  if (first_dated != kNoRow &&
      date_layout_key(parts.rows.column("posting_date")[first_dated]) != parts.layout_key) {
    return build_ledger_pivot(parts.rows, allowed_accounts);
  }
  const std::vector<Placed> placed = place_borrowers(parts, allowed);
  return pivot_of(parts, group_postings(parts, allowed, placed));
}

namespace {

// The postings whose contract cells differ between the two tables, or none when the tables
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

// The pairs of every posting whose contract is one that the changed postings left or joined,
// before and after: a posting may borrow its contract name from any other of its contract.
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

LedgerIndex LedgerIndex::with_rows(const Table& ledger_rows) const {
  const Parts& old = *parts_;
  const std::optional<std::vector<std::uint32_t>> changed =
      old.plain_only ? std::nullopt : changed_contracts(old.rows, ledger_rows);
  if (!changed || changed->size() * kPatchAtMostOneIn > ledger_rows.rows() ||
      !ledger_rows.has("contract_id") || !ledger_rows.has("contract_name")) {
    return LedgerIndex(ledger_rows);
  }
  if (changed->empty()) {
    auto same = std::make_shared<Parts>(old);
    same->rows = ledger_rows;
    same->changed_pairs.emplace();
    return LedgerIndex(std::shared_ptr<const Parts>(std::move(same)));
  }
  auto parts = std::make_shared<Parts>(old);
  parts->rows = ledger_rows;

  // The changed postings' contract cells, healed as the whole column would be.
  Table contracts;
  contracts.add_column("contract_id", ledger_rows.column("contract_id"));
  contracts.add_column("contract_name", ledger_rows.column("contract_name"));
  contracts = contracts.take_rows(std::vector<std::size_t>(changed->begin(), changed->end()));
  heal_key_ids(contracts);
  const Cells step_one_ids = contracts.column("contract_id");
  const Cells raw_names = contracts.column("contract_name");
  fill_key_gaps(contracts, std::array<std::string, 2>{"contract_id", "contract_name"});
  Cells ids = *old.keys[kContractId];
  Cells names = *old.keys[kContractName];
  std::unordered_set<const std::string*> touched_ids;
  for (std::size_t i = 0; i < changed->size(); ++i) {
    const std::uint32_t row = (*changed)[i];
    if (old.key(kContractId, row).is_text()) touched_ids.insert(old.key(kContractId, row).text_handle());
    ids[row] = contracts.at(i, 0);
    names[row] = contracts.at(i, 1);
    if (step_one_ids[i].is_text()) touched_ids.insert(step_one_ids[i].text_handle());
    parts->flags[row] &= static_cast<std::uint8_t>(~kBorrowsContract);
    if (raw_names[i].is_null() && !step_one_ids[i].is_null()) parts->flags[row] |= kBorrowsContract;
  }
  parts->keys[kContractId] = std::make_shared<const Cells>(std::move(ids));
  parts->keys[kContractName] = std::make_shared<const Cells>(std::move(names));
  parts->changed_pairs = touched_pairs(old, *parts, *changed);
  if (!compare_equal_means_same_key(*parts->keys[kContractId]) ||
      !compare_equal_means_same_key(*parts->keys[kContractName])) {
    return LedgerIndex(ledger_rows);
  }

  parts->borrowers.clear();
  std::unordered_set<const std::string*> wanted;
  for (std::uint32_t r = 0; r < ledger_rows.rows(); ++r) {
    if (!(parts->flags[r] & kBorrows)) continue;
    parts->borrowers.push_back(r);
    if (!(parts->flags[r] & kBorrowsContract)) continue;
    const std::string* id = parts->key(kContractId, r).text_handle();
    if (touched_ids.contains(id) || !parts->contract_lenders.contains(id)) wanted.insert(id);
  }
  // Lenders of the contracts the change touched, read again from the new cells.
  if (!wanted.empty()) {
    Table step_one;
    step_one.add_column("contract_id", ledger_rows.column("contract_id"));
    heal_key_ids(step_one);
    Lenders fresh = lenders_of(step_one.column("contract_id"), ledger_rows.column("contract_name"),
                               *parts->code_of_row, wanted);
    for (const std::string* id : wanted) parts->contract_lenders.erase(id);
    for (auto& [id, rows] : fresh) parts->contract_lenders[id] = std::move(rows);
  }

  // The unchanged postings keep their order; the changed ones go where their new keys sort.
  std::vector<char> is_changed(ledger_rows.rows(), 0);
  for (std::uint32_t row : *changed) is_changed[row] = 1;
  std::vector<std::uint32_t> kept;
  kept.reserve(old.order.size());
  for (std::uint32_t row : old.order) {
    if (!is_changed[row]) kept.push_back(row);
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
  auto from = kept.begin();
  for (std::uint32_t row : moved) {
    const auto at = std::partition_point(from, kept.end(), [&](std::uint32_t other) {
      return keys.compare(other, other, row, row) < 0;
    });
    parts->order.insert(parts->order.end(), from, at);
    parts->order.push_back(row);
    from = at;
  }
  parts->order.insert(parts->order.end(), from, kept.end());
  mark_same_as_prev(*parts);
  return LedgerIndex(std::shared_ptr<const Parts>(std::move(parts)));
}

}  // namespace corvanta
