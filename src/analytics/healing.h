#pragma once
// Preparing raw rows before they are grouped: key healing and the stored ledger assignments.

#include <span>
#include <string>
#include <string_view>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// The id columns whose nulls a name borrows for, with their name columns.
struct NamedId {
  std::string_view id;
  std::string_view name;
};
inline constexpr NamedId NAMED_IDS[] = {{"customer_id", "customer_name"},
                                        {"contract_id", "contract_name"}};

// Gives every key column a usable value: ids become texts ("", "nan", "None" -> "Missing ID"),
// a null customer or contract name borrows the first name of the same id, and every remaining
// gap becomes "Uncategorized" (columns named "...contract...") or "Missing Info". Absent key
// columns are appended holding their sentinel. Changes `df` and returns it.
Table& heal_and_fill(Table& df, std::span<const std::string> index_cols);

// The three steps of heal_and_fill, for callers that borrow names their own way.
// Step 1: customer_id and contract_id as texts, "", "nan" and "None" as "Missing ID".
void heal_key_ids(Table& df);
// Step 2 takes the first name of the same id (step-1 id, not null) that lends one.
[[nodiscard]] bool lends_name(const Value& name);
// Step 3: every gap of a key column becomes its sentinel; absent key columns hold it throughout.
[[nodiscard]] bool is_key_gap(const Value& v);
void fill_key_gaps(Table& df, std::span<const std::string> index_cols);

// Matching form of a key column: the text form, trimmed; null, "", "nan", "None", "NaN" and
// "<NA>" become `null_token`.
[[nodiscard]] Cells _norm(const Cells& series, std::string_view null_token);

// Moves every posting whose (reference, customer id) is a stored assignment to the assigned
// contract; everything else stays as read. Returns `df_l` unchanged when the map is empty or the
// rows lack the reference column or `customer_id`.
[[nodiscard]] Table apply_ledger_assignments(Table df_l, const AssignmentMap& assignments);

}  // namespace corvanta
