#include "analytics/healing.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/definitions.h"
#include "core/task_pool.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

constexpr std::string_view kMissingInfo = SENTINEL_MISSING_INFO;
constexpr std::string_view kMissingId = SENTINEL_MISSING_ID;

bool is_null_cell(const Value& v) { return v.is_null(); }

// Whether step 1 changes anything: a number, or a gap text. Shared columns are copied only then.
bool needs_text_ids(const Cells& ids) {
  return std::any_of(ids.begin(), ids.end(), [](const Value& v) {
    return (!v.is_null() && !v.is_text()) || is_gap_text(v);
  });
}

// Step 1: ids to their text form, gap texts to "Missing ID"; nulls stay null.
void ids_to_text(Cells& ids) {
  const Value missing_id = Value::text(kMissingId);
  TextForms text_of;
  for (Value& v : ids) {
    if (v.is_null()) continue;
    v = text_of(v);
    if (is_gap_text(v)) v = missing_id;
  }
}

// Step 2: a null name takes the first present name (not null, not "") of the same id.
void borrow_names(const Cells& ids, Cells& names) {
  ValueIndex index;
  std::vector<Value> first_name;  // by id number; null while the id has no name yet
  for (std::size_t r = 0; r < ids.size(); ++r) {
    if (ids[r].is_null()) continue;
    const std::uint32_t id = index.insert(ids[r]);
    if (id == first_name.size()) first_name.emplace_back();
    if (first_name[id].is_null() && lends_name(names[r])) first_name[id] = names[r];
  }
  for (std::size_t r = 0; r < ids.size(); ++r) {
    if (!names[r].is_null() || ids[r].is_null()) continue;
    names[r] = first_name[index.find(ids[r])];
  }
}

bool is_norm_gap(std::string_view s) {
  return s.empty() || s == "nan" || s == "None" || s == "NaN" || s == "<NA>";
}

// The matching form of a text value: trimmed, null-like texts replaced by the token.
Value norm_text(const Value& text, const Value& token) {
  const std::string_view s = text.as_text();
  const std::string_view trimmed = trim_blanks(s);
  if (is_norm_gap(trimmed)) return token;
  return trimmed.size() == s.size() ? text : Value::text(trimmed);
}

// The matching form of any key value.
Value norm_value(const Value& v, const Value& token, TextForms& text_of) {
  return v.is_null() ? token : norm_text(text_of(v), token);
}

struct HandlePair {
  const std::string* ref;
  const std::string* cust;
  friend bool operator==(const HandlePair&, const HandlePair&) = default;
};
struct HandlePairHash {
  std::size_t operator()(const HandlePair& k) const noexcept {
    std::size_t seed = std::hash<const void*>{}(k.ref);
    detail::hash_combine(seed, std::hash<const void*>{}(k.cust));
    return seed;
  }
};

struct Target {
  Value contract_id;
  Value contract_name;
};

// Stored keys in the posting's matching form. Two stored keys may meet in one form; the one
// stored exactly in that form wins, else the first by key order, so the outcome never depends
// on the map's iteration order.
std::unordered_map<HandlePair, Target, HandlePairHash> matching_targets(
    const AssignmentMap& assignments) {
  const Value ref_token = Value::text(kMissingInfo);
  const Value cust_token = Value::text(kMissingId);
  std::vector<const AssignmentMap::value_type*> entries;
  entries.reserve(assignments.size());
  for (const auto& entry : assignments) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });

  std::unordered_map<HandlePair, Target, HandlePairHash> targets;
  std::unordered_map<HandlePair, bool, HandlePairHash> exact;
  for (const auto* entry : entries) {
    const Value ref = norm_text(Value::text(entry->first.reference_no), ref_token);
    const Value cust = norm_text(Value::text(entry->first.customer_id), cust_token);
    const HandlePair key{ref.text_handle(), cust.text_handle()};
    const bool is_exact =
        ref.as_text() == entry->first.reference_no && cust.as_text() == entry->first.customer_id;
    const Target target{Value::text(entry->second.contract_id),
                        Value::text(entry->second.contract_name)};
    auto [it, inserted] = targets.try_emplace(key, target);
    if (inserted) {
      exact[key] = is_exact;
    } else if (is_exact && !exact[key]) {
      it->second = target;
      exact[key] = true;
    }
  }
  return targets;
}

std::size_t ensure_column(Table& df, const std::string& name) {
  if (!df.has(name)) df.add_column(name, Cells(df.rows()));
  return df.index(name);
}

}  // namespace

void heal_key_ids(Table& df) {
  for (std::string_view id : {"customer_id", "contract_id"}) {
    if (df.has(id) && needs_text_ids(df.column(id))) ids_to_text(df.mutable_column(id));
  }
}

bool lends_name(const Value& name) {
  static const Value empty = Value::text("");
  return !name.is_null() && name != empty;
}

bool is_key_gap(const Value& v) {
  // A real NaN is how a numeric column says "no value".
  return v.is_null() || is_gap_text(v) || (v.is_real() && std::isnan(v.as_real()));
}

void fill_key_gaps(Table& df, std::span<const std::string> index_cols) {
  for (const std::string& column : index_cols) {
    const Value sentinel = sentinel_for_column(column);
    if (!df.has(column)) {
      df.add_column(column, Cells(df.rows(), sentinel));
      continue;
    }
    const Cells& cells = df.column(column);
    if (std::none_of(cells.begin(), cells.end(), is_key_gap)) continue;
    for (Value& v : df.mutable_column(column)) {
      if (is_key_gap(v)) v = sentinel;
    }
  }
}

Table& heal_and_fill(Table& df, std::span<const std::string> index_cols) {
  heal_key_ids(df);
  for (const NamedId& pair : NAMED_IDS) {
    if (!df.has(pair.id) || !df.has(pair.name)) continue;
    const Cells& names = df.column(pair.name);
    if (std::any_of(names.begin(), names.end(), is_null_cell)) {
      borrow_names(df.column(pair.id), df.mutable_column(pair.name));
    }
  }
  fill_key_gaps(df, index_cols);
  return df;
}

Cells _norm(const Cells& series, std::string_view null_token) {
  const Value token = Value::text(null_token);
  Cells out(series.size());
  TextForms text_of;
  for (std::size_t r = 0; r < series.size(); ++r) out[r] = norm_value(series[r], token, text_of);
  return out;
}

Table apply_ledger_assignments(Table df_l, const AssignmentMap& assignments) {
  if (assignments.empty()) return df_l;
  const std::string ref_col = reference_column(df_l);
  if (!df_l.has(ref_col) || !df_l.has("customer_id")) return df_l;

  const auto targets = matching_targets(assignments);
  // The customers' matching forms are compared as texts: most customers have no stored key, and
  // making a text value for each would take the interning lock once per customer and part.
  std::unordered_map<std::string_view, const std::string*> target_customers;
  for (const auto& entry : targets) target_customers.emplace(*entry.first.cust, entry.first.cust);
  const auto target_customer = [&target_customers](const Value& id) -> const std::string* {
    const std::string text = text_form_string(id);
    std::string_view form = id.is_null() ? std::string_view() : trim_blanks(text);
    if (is_norm_gap(form)) form = kMissingId;
    const auto found = target_customers.find(form);
    return found == target_customers.end() ? nullptr : found->second;
  };

  // The customer decides first: its matching form is made once per distinct id (per part of a
  // long ledger), and only the references of the few customers with stored keys are read.
  const Value ref_token = Value::text(kMissingInfo);
  const Cells& refs = df_l.column(ref_col);
  const Cells& customers = df_l.column("customer_id");
  using Moves = std::vector<std::pair<std::size_t, const Target*>>;
  std::map<std::size_t, Moves> moves_by_part;
  std::mutex parts_done;
  for_each_part(df_l.rows(), [&](std::size_t from, std::size_t to) {
    TextForms text_of;
    ValueIndex customer_ids{ValueMatch::Exact};  // 7 and 7.0 have different texts
    std::vector<const std::string*> customer_targets;  // by customer: its stored form, or none
    Moves found;
    for (std::size_t r = from; r < to; ++r) {
      const std::uint32_t c = customer_ids.insert(customers[r]);
      if (c == customer_targets.size()) customer_targets.push_back(target_customer(customers[r]));
      const std::string* cust = customer_targets[c];
      if (cust == nullptr) continue;
      const Value ref = norm_value(refs[r], ref_token, text_of);
      auto it = targets.find({ref.text_handle(), cust});
      if (it != targets.end()) found.emplace_back(r, &it->second);
    }
    const std::lock_guard lock(parts_done);
    moves_by_part[from] = std::move(found);
  });
  Moves moves;
  for (auto& [from, found] : moves_by_part) moves.insert(moves.end(), found.begin(), found.end());
  if (moves.empty()) return df_l;
  Table out = df_l;
  Cells& contract_ids = out.mutable_column(ensure_column(out, "contract_id"));
  for (const auto& [row, target] : moves) contract_ids[row] = target->contract_id;
  Cells& contract_names = out.mutable_column(ensure_column(out, "contract_name"));
  for (const auto& [row, target] : moves) contract_names[row] = target->contract_name;
  return out;
}

}  // namespace corvanta
