#include "analytics/healing.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "analytics/months.h"
#include "analytics/text_checks.h"
#include "core/definitions.h"

namespace corvanta {
namespace {

constexpr std::string_view kMissingInfo = SENTINEL_MISSING_INFO;
constexpr std::string_view kMissingId = SENTINEL_MISSING_ID;

// Step 1: ids to their text form, gap texts to "Missing ID"; nulls stay null.
void ids_to_text(Cells& ids) {
  const Value missing_id = Value::text(kMissingId);
  for (Value& v : ids) {
    if (v.is_null()) continue;
    v = text_form(v);
    if (is_gap_text(v)) v = missing_id;
  }
}

// Step 2: a null name takes the first present name (not null, not "") of the same id.
void borrow_names(const Cells& ids, Cells& names) {
  std::unordered_map<Value, Value, ValueKeyHash, ValueKeyEqual> first_name;
  for (std::size_t r = 0; r < ids.size(); ++r) {
    const Value& name = names[r];
    if (ids[r].is_null() || name.is_null() || (name.is_text() && name.as_text().empty())) continue;
    first_name.try_emplace(ids[r], name);
  }
  if (first_name.empty()) return;
  for (std::size_t r = 0; r < ids.size(); ++r) {
    if (!names[r].is_null() || ids[r].is_null()) continue;
    auto it = first_name.find(ids[r]);
    if (it != first_name.end()) names[r] = it->second;
  }
}

bool is_gap(const Value& v) {
  // A real NaN is how a numeric column says "no value".
  return v.is_null() || is_gap_text(v) || (v.is_real() && std::isnan(v.as_real()));
}

bool is_norm_gap(std::string_view s) {
  return s.empty() || s == "nan" || s == "None" || s == "NaN" || s == "<NA>";
}

// The normalised form of one key text, for the stored assignment keys.
Value norm_text(std::string_view text, const Value& token) {
  const std::string_view s = trim_blanks(text);
  return is_norm_gap(s) ? token : Value::text(s);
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
    const Value ref = norm_text(entry->first.reference_no, ref_token);
    const Value cust = norm_text(entry->first.customer_id, cust_token);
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

Table& heal_and_fill(Table& df, std::span<const std::string> index_cols) {
  for (std::string_view id : {"customer_id", "contract_id"}) {
    if (df.has(id)) ids_to_text(df.mutable_column(id));
  }
  for (auto [id, name] :
       {std::pair{"customer_id", "customer_name"}, std::pair{"contract_id", "contract_name"}}) {
    if (df.has(id) && df.has(name)) borrow_names(df.column(id), df.mutable_column(name));
  }
  for (const std::string& column : index_cols) {
    const Value sentinel = sentinel_for_column(column);
    if (!df.has(column)) {
      df.add_column(column, Cells(df.rows(), sentinel));
      continue;
    }
    const Cells& cells = df.column(column);
    if (std::none_of(cells.begin(), cells.end(), is_gap)) continue;
    for (Value& v : df.mutable_column(column)) {
      if (is_gap(v)) v = sentinel;
    }
  }
  return df;
}

Cells _norm(const Cells& series, std::string_view null_token) {
  const Value token = Value::text(null_token);
  Cells out(series.size());
  // Keys repeat; normalise each distinct value once.
  std::unordered_map<Value, Value, ValueKeyHash, std::equal_to<>> seen;
  for (std::size_t r = 0; r < series.size(); ++r) {
    const Value& v = series[r];
    if (v.is_null()) {
      out[r] = token;
      continue;
    }
    auto [it, inserted] = seen.try_emplace(v);
    if (inserted) {
      const Value text = text_form(v);
      it->second = norm_text(text.as_text(), token);
    }
    out[r] = it->second;
  }
  return out;
}

Table apply_ledger_assignments(Table df_l, const AssignmentMap& assignments) {
  if (assignments.empty()) return df_l;
  const std::string ref_col = reference_column(df_l);
  if (!df_l.has(ref_col) || !df_l.has("customer_id")) return df_l;

  const Cells ref_norm = _norm(df_l.column(ref_col), kMissingInfo);
  const Cells cust_norm = _norm(df_l.column("customer_id"), kMissingId);
  const auto targets = matching_targets(assignments);

  std::vector<std::pair<std::size_t, const Target*>> moves;
  for (std::size_t r = 0; r < df_l.rows(); ++r) {
    auto it = targets.find({ref_norm[r].text_handle(), cust_norm[r].text_handle()});
    if (it != targets.end()) moves.emplace_back(r, &it->second);
  }
  if (moves.empty()) return df_l;
  Table out = df_l;
  Cells& contract_ids = out.mutable_column(ensure_column(out, "contract_id"));
  for (const auto& [row, target] : moves) contract_ids[row] = target->contract_id;
  Cells& contract_names = out.mutable_column(ensure_column(out, "contract_name"));
  for (const auto& [row, target] : moves) contract_names[row] = target->contract_name;
  return out;
}

}  // namespace corvanta
