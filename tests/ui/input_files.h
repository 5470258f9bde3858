/*
 * Supplies sample CSV inputs as constants and writes them under data_source in a temporary folder.
 * The ledger and contract files can be written on their own or together with the billing file. The
 * three texts share customer and contract IDs, so an ID changed in one must be changed in the
 * others.
 */
#pragma once
// Small input files for a working folder: two customers' ledger postings, contract lines and
// billing lines, with the headers as the source systems write them.

#include <string_view>

#include "support/temp_dir.h"

namespace corvanta::testing {

// Ledger amounts carry the opposite sign of the contract lines: K1 posts -1000 and -1200 against
// scheduled 1000 and 1200.
inline constexpr std::string_view LEDGER_CSV =
    "Account,Amount,Customer ID,Customer Name,Contract ID,Contract Name,Posting Date,Reference "
    "No.\n"
    "40101-00,-1000,C1,Acme,K1,Acme MS,2024-01-15,R1\n"
    "40101-00,-1200,C1,Acme,K1,Acme MS,2024-02-15,R2\n"
    "42001,-500,C2,Beta,K2,Beta PS,2024-02-10,R3\n";

// The comma ending each row leaves MRR Category empty.
inline constexpr std::string_view CONTRACTS_CSV =
    "Customer ID,Customer Name,Contract ID,Contract Name,Line Number,Item,Item Description,"
    "Scheduled Posting Date,Amount,Status,MRR Category\n"
    "C1,Acme,K1,Acme MS,1,L100,Managed service,2024-01-01,1000,Active,\n"
    "C1,Acme,K1,Acme MS,1,L100,Managed service,2024-02-01,1200,Active,\n"
    "C2,Beta,K2,Beta PS,1,I900,Consulting,2024-02-01,500,Active,\n";

inline constexpr std::string_view BILLING_CSV =
    "Customer ID,Customer Name,Contract ID,Contract Name,Item,Scheduled Billing Date,Amount,"
    "Billed,Status\n"
    "C2,Beta,K2,Beta PS,I900,2024-02-01,500,True,Active\n";

inline void write_ledger_and_contracts(const TempDir& dir) {
  dir.write("data_source/ledger.csv", LEDGER_CSV);
  dir.write("data_source/contracts.csv", CONTRACTS_CSV);
}

inline void write_all_inputs(const TempDir& dir) {
  write_ledger_and_contracts(dir);
  dir.write("data_source/contractsbilling.csv", BILLING_CSV);
}

}  // namespace corvanta::testing
