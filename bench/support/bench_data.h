#pragma once
// Generated benchmark data: tools/generate_data.py writes it once per scale into a cache folder.

#include <filesystem>
#include <string_view>

#include "table/table.h"

namespace corvanta::bench {

// Folder holding ledger.csv, contracts.csv and contractsbilling.csv of a scale ("S", "M", "L"),
// generated on first use below $CORVANTA_BENCH_DATA (default: /tmp/corvanta-bench-data).
[[nodiscard]] std::filesystem::path generated_data(std::string_view scale);

// One input file read as the database stores it, its headers cleaned by the store's
// clean_headers; throws as read_csv and clean_headers do.
[[nodiscard]] Table read_input(const std::filesystem::path& path);

}  // namespace corvanta::bench
