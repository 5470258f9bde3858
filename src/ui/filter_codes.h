#pragma once
// The code lists of the sub-tab filter drop-downs and the codes each sub-tab ticks at start.

#include <QStringList>

#include "core/definitions.h"
#include "table/table.h"

namespace corvanta {

// The distinct text forms of the column's non-null values, ascending by code point; with
// `cut_at_dash` each text only up to its first "-" (the base ledger account). Empty when the
// table lacks the column.
[[nodiscard]] QStringList distinct_codes(const Table& table, std::string_view column,
                                         bool cut_at_dash = false);

// The listed codes that are (or, with `excluding`, are not) in `codes`, in list order.
[[nodiscard]] QStringList codes_in(const QStringList& listed, CodeList codes,
                                   bool excluding = false);

}  // namespace corvanta
