#include "table/ranked_groups.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string_view>

#include "core/task_pool.h"
#include "table/value_index.h"

namespace corvanta {
namespace {

constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

// A value ready for sorting. Texts carry their first 32 bytes big-endian, so most comparisons
// never reach the text pool (whose strings lie far apart in memory): names often share their
// first 16 bytes ("Alder Analytics Co." and "Alder Analytics Corp.").
constexpr std::size_t kPrefixWords = 4;

struct SortKey {
  std::uint64_t prefix[kPrefixWords] = {};
  Value value;
  std::uint32_t id = 0;
};

std::uint64_t big_endian_bytes(std::string_view s, std::size_t from) {
  std::uint64_t out = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t at = from + i;
    out = (out << 8) | (at < s.size() ? static_cast<unsigned char>(s[at]) : 0U);
  }
  return out;
}

SortKey sort_key(const Value& v, std::uint32_t id) {
  SortKey key;
  key.value = v;
  key.id = id;
  if (v.is_text()) {
    const std::string_view text = v.as_text();
    for (std::size_t w = 0; w < kPrefixWords; ++w) key.prefix[w] = big_endian_bytes(text, w * 8);
  }
  return key;
}

bool is_nan(const Value& v) { return v.is_real() && std::isnan(v.as_real()); }

// compare_keys, answered from the prefixes where they differ (both texts). A NaN, which
// compare_keys finds equal to every number, sorts after the numbers so the order stays strict.
int compare_sort_keys(const SortKey& a, const SortKey& b) {
  if (a.value.is_text() && b.value.is_text()) {
    for (std::size_t w = 0; w < kPrefixWords; ++w) {
      if (a.prefix[w] != b.prefix[w]) return a.prefix[w] < b.prefix[w] ? -1 : 1;
    }
  } else if (a.value.is_number() && b.value.is_number() && (is_nan(a.value) || is_nan(b.value))) {
    return static_cast<int>(is_nan(a.value)) - static_cast<int>(is_nan(b.value));
  }
  return compare_keys(a.value, b.value);
}

}  // namespace

bool compare_equal_means_same_key(const Cells& cells) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  bool any_bool = false;
  bool any_number = false;
  for (const Value& v : cells) {
    if (v.is_bool()) {
      any_bool = true;
    } else if (v.is_integer()) {
      any_number = true;
      if (v.as_integer() >= static_cast<std::int64_t>(kExact) ||
          v.as_integer() <= -static_cast<std::int64_t>(kExact)) {
        return false;
      }
    } else if (v.is_real()) {
      any_number = true;
      if (!(v.as_real() < kExact && v.as_real() > -kExact)) return false;
    }
  }
  return !(any_bool && any_number);
}

namespace {

struct Ranks {
  std::vector<std::uint32_t> of_cell;
  std::uint32_t count = 0;  // distinct ranks
};

// Dense ranks from keys sorted by compare_sort_keys; `id` of each key names its slot in `out`.
std::uint32_t assign_ranks(const std::vector<SortKey>& sorted, std::vector<std::uint32_t>& out) {
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0 && compare_sort_keys(sorted[i - 1], sorted[i]) != 0) ++rank;
    out[sorted[i].id] = rank;
  }
  return sorted.empty() ? 0 : rank + 1;
}

Ranks rank_cells(const Cells& cells) {
  auto by_key = [](const SortKey& a, const SortKey& b) { return compare_sort_keys(a, b) < 0; };
  Ranks ranks;
  ranks.of_cell.resize(cells.size());
  // Few distinct values: number them and sort only those. Many (judged on a first sample): sort
  // the cells themselves, which stays in cache where a hash table of that size would not.
  const std::size_t sample = std::max<std::size_t>(4096, cells.size() / 8);
  const std::size_t many = cells.size() / 4 + 64;
  ValueIndex index;
  std::vector<std::uint32_t> distinct_of_cell(cells.size());
  std::size_t numbered = 0;
  for (; numbered < cells.size() && index.size() <= many; ++numbered) {
    distinct_of_cell[numbered] = index.insert(cells[numbered]);
    if (numbered + 1 == sample && index.size() * 4 > sample * 3) break;
  }
  if (numbered == cells.size()) {
    std::vector<SortKey> keys;
    keys.reserve(index.size());
    for (std::uint32_t d = 0; d < index.size(); ++d) keys.push_back(sort_key(index.values()[d], d));
    sort_side_by_side(keys, by_key);
    std::vector<std::uint32_t> rank_of_distinct(keys.size());
    ranks.count = assign_ranks(keys, rank_of_distinct);
    for (std::size_t r = 0; r < cells.size(); ++r) {
      ranks.of_cell[r] = rank_of_distinct[distinct_of_cell[r]];
    }
    return ranks;
  }
  std::vector<SortKey> keys;
  keys.reserve(cells.size());
  for (std::size_t r = 0; r < cells.size(); ++r) {
    keys.push_back(sort_key(cells[r], static_cast<std::uint32_t>(r)));
  }
  // Ties take one rank whatever their order, so the sort need not be stable.
  sort_side_by_side(keys, by_key);
  ranks.count = assign_ranks(keys, ranks.of_cell);
  return ranks;
}

// Stable counting sort of `order` (positions into `rank`) by rank.
void counting_sort(std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& rank,
                   std::uint32_t rank_count, std::vector<std::uint32_t>& scratch) {
  std::vector<std::uint32_t> start(rank_count + 1, 0);
  for (std::uint32_t i : order) ++start[rank[i] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  scratch.resize(order.size());
  for (std::uint32_t i : order) scratch[start[rank[i]]++] = i;
  order.swap(scratch);
}

Groups ranked_groups(const Table& table, std::span<const std::size_t> key_cols,
                     const std::size_t* rows, std::size_t row_count, bool all_rows) {
  auto row_at = [&](std::size_t i) { return all_rows ? i : rows[i]; };
  // Each key column is numbered on its own; for large tables the columns are numbered side by side.
  std::vector<Ranks> ranks(key_cols.size());
  std::vector<char> plain(key_cols.size(), 0);
  std::vector<std::function<void()>> tasks;
  for (std::size_t k = 0; k < key_cols.size(); ++k) {
    tasks.emplace_back([&, k] {
      const Cells& column = table.column(key_cols[k]);
      Cells gathered;
      if (!all_rows) {
        gathered.resize(row_count);
        for (std::size_t i = 0; i < row_count; ++i) gathered[i] = column[rows[i]];
      }
      const Cells& keys = all_rows ? column : gathered;
      if (!compare_equal_means_same_key(keys)) return;
      plain[k] = 1;
      ranks[k] = rank_cells(keys);
    });
  }
  run_side_by_side_if_large(row_count, tasks);
  if (std::find(plain.begin(), plain.end(), 0) != plain.end()) {
    // Keys that compare equal without being equal: leave it to the general sorted grouping.
    return all_rows ? group_rows(table, key_cols, GroupOrder::Sorted)
                    : group_rows(table, key_cols, GroupOrder::Sorted,
                                 std::span<const std::size_t>(rows, row_count));
  }
  // Least significant key first; each pass is stable, so equal keys keep their row order.
  std::vector<std::uint32_t> order(row_count);
  std::iota(order.begin(), order.end(), 0U);
  std::vector<std::uint32_t> scratch;
  for (std::size_t k = key_cols.size(); k-- > 0;) {
    counting_sort(order, ranks[k].of_cell, ranks[k].count, scratch);
  }
  Groups groups;
  groups.group_of_row.assign(table.rows(), kNoGroup);
  for (std::size_t n = 0; n < order.size(); ++n) {
    const std::uint32_t i = order[n];
    bool same = n > 0;
    for (std::size_t k = 0; same && k < ranks.size(); ++k) {
      same = ranks[k].of_cell[i] == ranks[k].of_cell[order[n - 1]];
    }
    if (!same) groups.first_row.push_back(row_at(i));
    groups.group_of_row[row_at(i)] = static_cast<std::uint32_t>(groups.first_row.size() - 1);
  }
  return groups;
}

}  // namespace

std::vector<std::uint32_t> key_ranks(const Cells& column) { return rank_cells(column).of_cell; }

// Declared with the table operations: each key column's distinct values are ranked once, and the
// rows are then ordered by one stable counting sort per key, least significant first.
std::vector<std::size_t> stable_sort_order(const Table& table,
                                           std::span<const std::size_t> key_cols) {
  std::vector<std::uint32_t> order(table.rows());
  std::iota(order.begin(), order.end(), 0U);
  std::vector<std::uint32_t> scratch;
  for (std::size_t k = key_cols.size(); k-- > 0;) {
    const Ranks ranks = rank_cells(table.column(key_cols[k]));
    counting_sort(order, ranks.of_cell, ranks.count, scratch);
  }
  return {order.begin(), order.end()};
}

Groups group_rows_ranked(const Table& table, std::span<const std::size_t> key_cols) {
  return ranked_groups(table, key_cols, nullptr, table.rows(), true);
}

Groups group_rows_ranked(const Table& table, std::span<const std::size_t> key_cols,
                         std::span<const std::size_t> rows) {
  return ranked_groups(table, key_cols, rows.data(), rows.size(), false);
}

}  // namespace corvanta
