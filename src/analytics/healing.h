#pragma once
// Preparing raw rows before they are grouped: key healing and the stored ledger assignments.

#include <span>
#include <string>
#include <string_view>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// Gives every key column a usable value: ids become texts ("", "nan", "None" -> "Missing ID"),
// a null customer or contract name borrows the first name of the same id, and every remaining
// gap becomes "Uncategorized" (columns named "...contract...") or "Missing Info". Absent key
// columns are appended holding their sentinel. Changes `df` and returns it.
Table& heal_and_fill(Table& df, std::span<const std::string> index_cols);

// Matching form of a key column: the text form, trimmed; null, "", "nan", "None", "NaN" and
// "<NA>" become `null_token`.
[[nodiscard]] Cells _norm(const Cells& series, std::string_view null_token);

// Moves every posting whose (reference, customer id) is a stored assignment to the assigned
// contract; everything else stays as read. Returns `df_l` unchanged when the map is empty or the
// rows lack the reference column or `customer_id`.
[[nodiscard]] Table apply_ledger_assignments(Table df_l, const AssignmentMap& assignments);

}  // namespace corvanta
