#pragma once
// Generated benchmark data: tools/generate_data.py writes it once per scale into a cache folder.

#include <filesystem>
#include <string_view>

namespace corvanta::bench {

// Folder holding ledger.csv, contracts.csv and contractsbilling.csv of a scale ("S", "M", "L"),
// generated on first use below $CORVANTA_BENCH_DATA (default: /tmp/corvanta-bench-data).
[[nodiscard]] std::filesystem::path generated_data(std::string_view scale);

}  // namespace corvanta::bench
