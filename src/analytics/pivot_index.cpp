/*
 * Turns a table into the numbered, healed and sorted form that month pivots read: each row gets a
 * code number, a month number, a signed amount, flags and five key cells. index_rows runs the
 * steps over one Parts object in a fixed order, because later steps read what earlier ones stored:
 * months need codes and flags, lenders may need months, and the sort needs codes, months and
 * flags. A step that can't cope with the table sets plain_only, and index_rows stops there with
 * the later fields unfilled. A finished Parts is held as const, and with_rows copies it before
 * patching.
 */
#include "analytics/pivot_index_parts.h"

#include <algorithm>

#include "analytics/healing.h"
#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/definitions.h"
#include "core/task_pool.h"
#include "table/ops.h"
#include "table/ranked_groups.h"
#include "table/value_index.h"

namespace corvanta {
namespace pivot_index_detail {
namespace {

const Value& missing_info() {
  static const Value v = Value::text(SENTINEL_MISSING_INFO);
  return v;
}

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
    // An id equal to the size means a value not met before, so the text work below runs once per
    // distinct value and not once per row.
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
          // With codes "AB-1" and "AB-2" both rows get code "AB"; a text without a dash is kept
          // whole, because find then gives npos.
          text = Value::text(whole.substr(0, whole.find('-')));
        }
        // The map compares handles, not characters, so it counts on equal texts sharing one
        // handle. The number offered is the next free place in parts.codes and is used only if the
        // text is new.
        const auto [it, added] = code_of_text.try_emplace(
            text.text_handle(), static_cast<std::uint16_t>(parts.codes.size()));
        if (added) parts.codes.push_back(text);
        code = it->second;
      }
      // Giving up at 65535 codes keeps every real code below kNoCode. code_of_row is still unset
      // at this point, so nothing may read it afterwards.
      if (parts.codes.size() >= kNoCode) {
        parts.plain_only = true;
        return;
      }
      code_of_distinct.push_back(code);
    }
    (*codes)[r] = code_of_distinct[id];
  }
  // Dropping a row here also stops it from lending names and from choosing a date layout, since
  // both tests look for kNoCode. Its code stays in parts.codes even if no row is left with it.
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
  // kExcluded is not tested: healing comes before those rows are left out, so they can still lend
  // a name. Where lenders must be dated they can't, as their dates were blanked.
  const std::uint8_t null_id = pair == 0 ? kNullCustomerId : kNullContractId;
  return (*parts.code_of_row)[row] != kNoCode && (parts.flags[row] & null_id) == 0 &&
         lends_name(names[row]) &&
         (!parts.rules.lenders_must_be_dated || (*parts.month_of_row)[row] != kNoMonth);
}

// Must follow read_months_and_amounts, since lends_by may ask for a row's month. Only ids that
// some borrowing row carries are collected.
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
  // Flags are taken between the two healing steps, while a null id or name can still be told from
  // a filled one. A row with contract id "C1" and a null name borrows; a row whose id is null too
  // is only marked as having a null id, as it has nothing to borrow by.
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
    // All five columns are read, even ones the rows lacked, so this relies on fill_key_gaps having
    // added them.
    parts.keys[k] = std::make_shared<const Cells>(keys.column(parts.rules.key_names[k]));
    // Rows are sorted with compare_keys but grouped with same_key. If the two disagreed, rows of
    // different keys could mix in the order and split a group.
    if (!compare_equal_means_same_key(*parts.keys[k])) parts.plain_only = true;
    // One sample of the column's kind is kept so that with_rows can test new contract cells beside
    // it without scanning the whole column again.
    const auto kind = std::find_if(parts.keys[k]->begin(), parts.keys[k]->end(),
                                   [](const Value& v) { return v.is_bool() || v.is_number(); });
    if (kind != parts.keys[k]->end()) parts.key_kind[k] = *kind;
  }
  const Cells& customers = *parts.keys[0];
  for (std::size_t r = 0; r < n; ++r) {
    if (parts.rules.missing_customers_drop && customers[r] == missing_info()) {
      parts.flags[r] |= kExcluded;
    }
    // Rows that are excluded or have no code are listed too; place_borrowers skips them for each
    // pivot.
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
  // The first date left picks the layout even if its row has no code. pivot() compares this key
  // with that of the set's own first dated row and returns none if they differ.
  const auto first = std::find_if_not(dates.begin(), dates.end(), is_blank_date);
  parts.layout_key = first == dates.end() ? 0 : date_layout_key(*first);
  const Cells labels = month_labels(dates);

  ValueIndex distinct;
  std::vector<std::uint32_t> distinct_of_row(n, kNoRow);
  for (std::size_t r = 0; r < n; ++r) {
    if (labels[r].is_text()) distinct_of_row[r] = distinct.insert(labels[r]);
  }
  // Months are renumbered from order of appearance to sorted order. Labels met as b, a, c have ids
  // 0, 1, 2; by_label becomes {1, 0, 2}, so month_of_distinct gives b month 1, a month 0 and c
  // month 2.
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
  // Walking backwards leaves the smallest row as the last write: if rows 2 and 7 share a code, 7
  // is stored and then replaced by 2. A date that isn't blank counts here even if it gave no
  // month.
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

// Ranks the keys into groups, then lays the rows out by counting. Group numbers must rise with the
// keys, because place_borrowers and with_rows run binary searches over this order.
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
  // If rows 0, 1, 2 are in groups 1, 0, 1, the counts {0, 1, 2} add up to starts {0, 1, 3}, and
  // the order becomes 1, 0, 2.
  for (std::size_t r : plain) ++start[groups.group_of_row[r] + 1];
  for (std::size_t g = 0; g < groups.count(); ++g) start[g + 1] += start[g];
  parts.order.resize(plain.size());
  for (std::size_t r : plain) {
    // Each start doubles as its group's write cursor, so it no longer marks the group's beginning
    // after this loop.
    parts.order[start[groups.group_of_row[r]]++] = static_cast<std::uint32_t>(r);
  }
  mark_same_as_prev(parts);
}

}  // namespace

// The rows that lend a name by the ids of `pair`, per id of `wanted`, ascending.
Lenders lenders_of(const Parts& parts, std::size_t pair,
                   const std::unordered_set<const std::string*>& wanted) {
  Lenders lenders;
  if (wanted.empty() || !parts.rows.has(NAMED_IDS[pair].name)) return lenders;
  const Cells& ids = *parts.keys[pair == 0 ? 0 : kContractId];
  // Ids are the healed ones but names are the raw ones, since a healed name may be only the
  // sentinel for a gap.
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

// Used both for a new index and for a patched one, so that both hold the same rows in their order.
// Codes, months and flags must already be set.
bool sorts_plainly(const Parts& parts, std::uint32_t row) {
  return (*parts.code_of_row)[row] != kNoCode && (*parts.month_of_row)[row] != kNoMonth &&
         (parts.flags[row] & (kExcluded | kBorrows)) == 0;
}

void mark_same_as_prev(Parts& parts) {
  const KeysOf keys(parts);
  parts.same_as_prev.assign(parts.order.size(), 0);
  for_each_part(parts.order.size(), [&](std::size_t from, std::size_t to) {
    // The first row has nothing before it and keeps 0. A part may read the last row of the part
    // before it, which is fine because the order isn't written here and each part sets only its
    // own marks.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
      parts.same_as_prev[i] = keys.same(parts.order[i - 1], parts.order[i]) ? 1 : 0;
    }
  });
}

std::shared_ptr<const Parts> index_rows(const Table& rows, PivotRules rules) {
  auto parts = std::make_shared<Parts>();
  parts->rows = rows;
  parts->rules = std::move(rules);
  // Row numbers are 32 bits wide with the top value reserved for kNoRow. Rows and rules are stored
  // before this test, so rows() and with_rows work on a plain_only index too.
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

}  // namespace pivot_index_detail

using namespace pivot_index_detail;

// An empty table has no "amount" column, so this index is plain_only and its pivot() returns none.
PivotIndex::PivotIndex() : PivotIndex(Table{}, PivotRules{}) {}

PivotIndex::PivotIndex(const Table& rows, PivotRules rules)
    : parts_(index_rows(rows, std::move(rules))) {}

PivotIndex::PivotIndex(std::shared_ptr<const Parts> parts) : parts_(std::move(parts)) {}

const Table& PivotIndex::rows() const { return parts_->rows; }

const std::optional<ContractKeySet>& PivotIndex::changed_pairs() const {
  return parts_->changed_pairs;
}

bool PivotIndex::pivot_unchanged(const std::function<bool(const Value& code)>& keep) const {
  if (!parts_->changed_codes) return false;
  const std::vector<char>& changed = *parts_->changed_codes;
  for (std::size_t code = 0; code < changed.size(); ++code) {
    // A changed row without a code marks nothing in changed_codes, so it can't make the answer
    // false; when no code is marked, `keep` is never called.
    if (changed[code] && keep(parts_->codes[code])) return false;
  }
  return true;
}

}  // namespace corvanta
