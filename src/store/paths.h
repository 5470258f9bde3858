#pragma once
// Where the program keeps its data, relative to the working directory.

#include <string_view>

namespace corvanta {

inline constexpr std::string_view DATA_DIR = "data_source";
inline constexpr std::string_view DB_PATH = "data_source/mrr_data.db";
inline constexpr std::string_view LEDGER_CSV_PATH = "data_source/ledger.csv";
inline constexpr std::string_view CONTRACTS_CSV_PATH = "data_source/contracts.csv";
inline constexpr std::string_view BILLING_CSV_PATH = "data_source/contractsbilling.csv";

}  // namespace corvanta
