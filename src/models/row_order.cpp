#include "models/row_order.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "table/value.h"

namespace corvanta::detail {
namespace {

// Per row, the rank of its value among the column's distinct values; values that compare equal
// share a rank.
std::vector<std::uint32_t> value_ranks(const Cells& cells) {
  std::unordered_map<Value, std::uint32_t, ValueKeyHash, ValueKeyEqual> ids;
  std::vector<Value> distinct;
  std::vector<std::uint32_t> id_of_row(cells.size());
  for (std::size_t r = 0; r < cells.size(); ++r) {
    auto [it, inserted] = ids.try_emplace(cells[r], static_cast<std::uint32_t>(distinct.size()));
    if (inserted) distinct.push_back(cells[r]);
    id_of_row[r] = it->second;
  }
  std::vector<std::uint32_t> by_key(distinct.size());
  std::iota(by_key.begin(), by_key.end(), 0U);
  std::sort(by_key.begin(), by_key.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_keys(distinct[a], distinct[b]) < 0;
  });
  std::vector<std::uint32_t> rank_of_id(distinct.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < by_key.size(); ++i) {
    if (i > 0 && compare_keys(distinct[by_key[i - 1]], distinct[by_key[i]]) != 0) ++rank;
    rank_of_id[by_key[i]] = rank;
  }
  for (std::uint32_t& id : id_of_row) id = rank_of_id[id];
  return id_of_row;
}

}  // namespace

std::vector<std::size_t> ranked_sort_order(const Table& table,
                                           std::span<const std::size_t> key_cols) {
  std::vector<std::vector<std::uint32_t>> ranks;
  ranks.reserve(key_cols.size());
  for (std::size_t c : key_cols) ranks.push_back(value_ranks(table.column(c)));
  std::vector<std::size_t> order(table.rows());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    for (const auto& rank : ranks) {
      if (rank[a] != rank[b]) return rank[a] < rank[b];
    }
    return false;
  });
  return order;
}

}  // namespace corvanta::detail
