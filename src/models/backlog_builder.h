#pragma once
// The backlog tree: customers, their contracts and each contract's months, with TCV, billed to
// date and the remaining balance, closed by a "Total" row.

#include <QAbstractItemModel>
#include <memory>

#include "core/types.h"
#include "table/table.h"

namespace corvanta {

// `backlog_df` (columns customer_id, customer_name, contract_id, contract_name, month, amount,
// billed) and `has_remaining_keys` may be null. With `outstanding_only` only the contracts in
// `has_remaining_keys` are shown. Throws TableError when a table with rows lacks a column.
[[nodiscard]] std::unique_ptr<QAbstractItemModel> build_backlog_model(
    const Table* backlog_df, const ContractKeySet* has_remaining_keys = nullptr,
    bool outstanding_only = false);

}  // namespace corvanta
