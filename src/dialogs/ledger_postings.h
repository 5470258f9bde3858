#pragma once
// The MS-account ledger postings behind one (customer, contract, month) figure, together with
// those of the calendar month before, so a month-over-month change can be traced posting by
// posting.

#include <string>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// The calendar month before "YYYY-MM" (the December before a January), or the empty text when
// `month` is not a month label.
[[nodiscard]] MonthLabel previous_month(const MonthLabel& month);

struct CellPostings {
  MonthLabel prior_month;
  // The kept ledger rows, ascending by their stored posting date, with two added columns:
  // `_month` (the posting's month) and `_amount` (the amount, sign flipped, 0 when unreadable).
  Table rows;
  std::string ref_col;
  bool has_description = false;  // the rows carry `account_title`
  std::string customer_name;
  std::string contract_name;
  double clicked_total = 0.0;
  double prior_total = 0.0;
};

// Ledger rows of the MS accounts whose ids, in their text form, are the given ones and whose
// posting falls in `clicked_month` or the month before. Stored ids are compared as they are: a
// null id matches nothing. Ledger rows without any row are taken as empty whatever their
// columns; rows that lack a column this needs throw TableError.
[[nodiscard]] CellPostings collect_cell_postings(const std::string& customer_id,
                                                 const std::string& contract_id,
                                                 const MonthLabel& clicked_month,
                                                 const Table& df_ledger);

}  // namespace corvanta
