#pragma once
// Input files of fifteen months (2023-04 to 2024-06) for the window's start-up tests.
//
// Acme (C1) has a managed-service contract of 1000 a month with matching MS ledger postings,
// except 1100 booked in 2024-03 (10 % off) and 1200 in 2024-04 (20 % off). Beta (C2) has a PS
// line (an item the window-wide pivot excludes) and a PS posting in 2024-02. Gamma (C3) has a
// cloud contract from 2024-01 booked on a cloud account only. Delta (C4) has only a terminated
// line of an item no sub-tab names. Beta's second posting, in 2024-09, lies after every contract
// line and MS posting.

#include <ctime>
#include <string>

#include "support/temp_dir.h"

namespace corvanta::testing {

// A local date for fixing the window's "now".
inline std::tm local_date(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  return t;
}

inline std::string fifteen_month_label(int i) {
  const int year = 2023 + (3 + i) / 12;
  const int month = (3 + i) % 12 + 1;
  return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month);
}

inline std::string pipeline_ledger_csv() {
  std::string csv =
      "Account,Amount,Customer ID,Customer Name,Contract ID,Contract Name,Posting Date,"
      "Reference No.\n";
  for (int i = 0; i < 15; ++i) {
    const std::string month = fifteen_month_label(i);
    const char* amount = month == "2024-03" ? "-1100" : month == "2024-04" ? "-1200" : "-1000";
    csv += std::string("40101-00,") + amount + ",C1,Acme,K1,Acme MS," + month + "-15,R" +
           std::to_string(i) + "\n";
    if (i >= 9)
      csv += "43001,-300,C3,Gamma,K3,Gamma Cloud," + month + "-20,G" + std::to_string(i) + "\n";
  }
  csv += "42001,-500,C2,Beta,K2,Beta PS,2024-02-10,B1\n";
  // A month only a PS account posts in: no view offers it.
  csv += "42001,-50,C2,Beta,K2,Beta PS,2024-09-10,B2\n";
  return csv;
}

inline std::string pipeline_contracts_csv() {
  std::string csv =
      "Customer ID,Customer Name,Contract ID,Contract Name,Line Number,Item,Item Description,"
      "Scheduled Posting Date,Amount,Status,MRR Category\n";
  for (int i = 0; i < 15; ++i) {
    const std::string month = fifteen_month_label(i);
    csv += "C1,Acme,K1,Acme MS,1,L100,Managed service," + month + "-01,1000,Active,\n";
    if (i >= 9) csv += "C3,Gamma,K3,Gamma Cloud,1,L203,Cloud," + month + "-01,300,Active,\n";
  }
  csv += "C2,Beta,K2,Beta PS,1,I900,Consulting,2024-02-01,500,Active,\n";
  csv += "C4,Delta,K4,Delta Old,1,L999,Retired,2024-01-01,50,Terminated,\n";
  return csv;
}

inline constexpr std::string_view PIPELINE_BILLING_CSV =
    "Customer ID,Customer Name,Contract ID,Contract Name,Item,Scheduled Billing Date,Amount,"
    "Billed,Status\n"
    "C2,Beta,K2,Beta PS,I900,2024-02-01,500,False,Active\n";

inline void write_pipeline_inputs(const TempDir& dir) {
  dir.write("data_source/ledger.csv", pipeline_ledger_csv());
  dir.write("data_source/contracts.csv", pipeline_contracts_csv());
  dir.write("data_source/contractsbilling.csv", PIPELINE_BILLING_CSV);
}

}  // namespace corvanta::testing
