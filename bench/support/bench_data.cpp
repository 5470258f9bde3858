/*
 * Finds or generates the benchmark input files of one scale, and reads a single file into a table
 * with its headers cleaned.
 */
#include "support/bench_data.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "store/database.h"
#include "table/csv_reader.h"

namespace corvanta::bench {

std::filesystem::path generated_data(std::string_view scale) {
  const char* root_env = std::getenv("CORVANTA_BENCH_DATA");
  const std::filesystem::path root = root_env ? root_env : "/tmp/corvanta-bench-data";
  const std::filesystem::path dir = root / std::string(scale);
  // This one file stands for the whole set: while it exists the folder is reused and the script
  // does not run, whatever else the folder holds.
  if (std::filesystem::exists(dir / "contractsbilling.csv")) return dir;
  const std::string command = std::string("/usr/bin/python3 ") + CORVANTA_SOURCE_DIR +
                              "/tools/generate_data.py --scale " + std::string(scale) +
                              " --out '" + dir.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("data generation failed");
  return dir;
}

Table read_input(const std::filesystem::path& path) {
  Table t = read_csv(path);
  return clean_headers(t);
}

}  // namespace corvanta::bench
