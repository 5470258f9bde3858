#pragma once
// The user's stored decisions: category overrides per (customer, contract, month) and ledger
// assignments per (reference, customer). Each operation opens and releases its own connection.
//
// Ensure, save and delete let every failure pass (DatabaseError). A load whose read fails gives
// an empty map, but a database that cannot be opened passes to the caller. A stored override
// whose category is not an integer is left out of the loaded map and named on standard error
// (the row stays stored). Loaded values take their text form; a NULL in a text column loads as
// the empty text.

#include <string>

#include "core/category_map.h"
#include "core/types.h"

namespace corvanta {

void ensure_category_overrides_table();
[[nodiscard]] CategoryMap load_category_overrides();
void save_category_override(const std::string& customer_id, const std::string& contract_id,
                            const std::string& month, CategoryCode category);
void delete_category_override(const std::string& customer_id, const std::string& contract_id,
                              const std::string& month);

void ensure_ledger_assignments_table();
[[nodiscard]] AssignmentMap load_ledger_assignments();
void save_ledger_assignment(const std::string& reference_no, const std::string& customer_id,
                            const std::string& contract_id, const std::string& contract_name);
void delete_ledger_assignment(const std::string& reference_no, const std::string& customer_id);

}  // namespace corvanta
