#pragma once
// The row groups of a grouped sheet (see grouped_sheet.h): which customers and contracts it shows,
// in which order, with which detail rows.
//
// The rows sort stably by customer name, then contract name (compare_keys); customers are the
// groups of equal (customer id, customer name), contracts those of equal (customer id, customer
// name, contract id, contract name), both numbered by first appearance in the sorted rows; a
// customer shows its contracts in that order, a contract its rows in sorted order.

#include <cstddef>
#include <span>
#include <vector>

#include "table/table.h"

namespace corvanta {

struct GroupedOutline {
  // A contract's detail rows: positions [begin, end) of detail_rows.
  struct Contract {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  // Table rows in sheet order: customer by customer, contract by contract.
  std::vector<std::size_t> detail_rows;
  // Every contract, in sheet order.
  std::vector<Contract> contracts;
  // Customer c shows contracts [customer_contracts[c], customer_contracts[c + 1]); one entry more
  // than there are customers.
  std::vector<std::size_t> customer_contracts;
  // The customers' rows in sorted order, where that differs from sheet order (two contracts of
  // a customer whose rows interleave in the sort): customer c's rows stand at the same positions
  // as in detail_rows. Empty when every customer's rows are in sorted order in detail_rows.
  std::vector<std::size_t> sorted_customer_rows;

  [[nodiscard]] std::size_t customers() const { return customer_contracts.size() - 1; }
  // Positions [begin, end) of customer c's rows in detail_rows (and sorted_customer_rows).
  [[nodiscard]] Contract customer_span(std::size_t c) const {
    return {contracts[customer_contracts[c]].begin, contracts[customer_contracts[c + 1] - 1].end};
  }
};

// The outline of the given rows of a table whose first four columns are customer id, customer
// name, contract id and contract name. Rows that ascend strictly by those four keys from one run
// of equal keys to the next, every key a text (a month pivot's rows, or some of them in order), are
// grouped by their runs without hashing; any other rows by sorting and hashing.
[[nodiscard]] GroupedOutline group_outline(const Table& df, std::span<const std::size_t> rows);

}  // namespace corvanta
