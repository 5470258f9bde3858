/*
 * Turns rows written as plain structs into a column-wise table. Values are gathered in one list
 * per column and the lists are added in a fixed order, so the keys are columns 0 to 4 and the
 * months start at 5.
 */
#pragma once
// Small month pivots for the tree tests: five key columns, then one column per month.

#include <string>
#include <vector>

#include "core/types.h"
#include "table/table.h"

namespace corvanta::testing {

struct PivotRow {
  std::string cid;
  std::string cname;
  std::string ctid;
  std::string ctname;
  // A Value rather than a string, so a reference can also be an integer.
  Value detail;
  std::vector<double> amounts;  // one per month of the pivot
};

inline Table make_pivot(const std::vector<MonthLabel>& months, const std::vector<PivotRow>& rows,
                        const std::string& detail_name = "reference_no.") {
  Cells cid, cname, ctid, ctname, detail;
  std::vector<Cells> amounts(months.size());
  for (const PivotRow& row : rows) {
    cid.push_back(Value::text(row.cid));
    cname.push_back(Value::text(row.cname));
    ctid.push_back(Value::text(row.ctid));
    ctname.push_back(Value::text(row.ctname));
    detail.push_back(row.detail);
    // Each row needs at least as many amounts as there are months; further ones are ignored.
    for (std::size_t m = 0; m < months.size(); ++m)
      amounts[m].push_back(Value::real(row.amounts[m]));
  }
  Table t;
  t.add_column("customer_id", cid);
  t.add_column("customer_name", cname);
  t.add_column("contract_id", ctid);
  t.add_column("contract_name", ctname);
  t.add_column(detail_name, detail);
  for (std::size_t m = 0; m < months.size(); ++m) t.add_column(months[m], amounts[m]);
  return t;
}

}  // namespace corvanta::testing
