#include "table/ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/types.h"

namespace corvanta {
namespace {

constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

std::size_t row_hash(const Table& table, std::span<const std::size_t> key_cols, std::size_t row) {
  std::size_t seed = 0x84222325cbf29ce4ULL;
  for (std::size_t c : key_cols) detail::hash_combine(seed, key_hash(table.at(row, c)));
  return seed;
}

bool same_row_keys(const Table& table, std::span<const std::size_t> key_cols, std::size_t a,
                   std::size_t b) {
  for (std::size_t c : key_cols) {
    if (!same_key(table.at(a, c), table.at(b, c))) return false;
  }
  return true;
}

// Open addressing over (hash, group) slots; the group's first row is its representative key.
class GroupIndex {
 public:
  explicit GroupIndex(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    slots_.assign(capacity, Slot{0, kNoGroup});
    mask_ = capacity - 1;
  }

  template <typename Equal>
  std::uint32_t find_or_add(std::size_t hash, std::uint32_t candidate, Equal&& equal) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t pos = hash & mask_;
    while (true) {
      Slot& slot = slots_[pos];
      if (slot.group == kNoGroup) {
        slot = Slot{hash, candidate};
        ++size_;
        return candidate;
      }
      if (slot.hash == hash && equal(slot.group)) return slot.group;
      pos = (pos + 1) & mask_;
    }
  }

 private:
  struct Slot {
    std::size_t hash;
    std::uint32_t group;
  };

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{0, kNoGroup});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.group == kNoGroup) continue;
      std::size_t pos = slot.hash & mask_;
      while (slots_[pos].group != kNoGroup) pos = (pos + 1) & mask_;
      slots_[pos] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

Groups group_impl(const Table& table, std::span<const std::size_t> key_cols, GroupOrder order,
                  const std::size_t* rows, std::size_t row_count, bool all_rows) {
  Groups groups;
  groups.group_of_row.assign(table.rows(), all_rows ? 0U : kNoGroup);
  GroupIndex index(row_count);
  for (std::size_t i = 0; i < row_count; ++i) {
    const std::size_t row = all_rows ? i : rows[i];
    const auto candidate = static_cast<std::uint32_t>(groups.first_row.size());
    const std::uint32_t group =
        index.find_or_add(row_hash(table, key_cols, row), candidate, [&](std::uint32_t g) {
          return same_row_keys(table, key_cols, groups.first_row[g], row);
        });
    if (group == candidate) groups.first_row.push_back(row);
    groups.group_of_row[row] = group;
  }
  if (order == GroupOrder::Sorted && groups.count() > 1) {
    std::vector<std::uint32_t> by_key(groups.count());
    std::iota(by_key.begin(), by_key.end(), 0U);
    std::stable_sort(by_key.begin(), by_key.end(), [&](std::uint32_t a, std::uint32_t b) {
      return compare_rows(table, key_cols, groups.first_row[a], groups.first_row[b]) < 0;
    });
    std::vector<std::uint32_t> renumber(groups.count());
    std::vector<std::size_t> first_row(groups.count());
    for (std::uint32_t rank = 0; rank < by_key.size(); ++rank) {
      renumber[by_key[rank]] = rank;
      first_row[rank] = groups.first_row[by_key[rank]];
    }
    for (auto& g : groups.group_of_row) {
      if (g != kNoGroup) g = renumber[g];
    }
    groups.first_row = std::move(first_row);
  }
  return groups;
}

}  // namespace

void CompensatedSum::add(double x) noexcept {
  const double t = sum_ + x;
  if (std::fabs(sum_) >= std::fabs(x)) {
    compensation_ += (sum_ - t) + x;
  } else {
    compensation_ += (x - t) + sum_;
  }
  sum_ = t;
}

std::vector<std::vector<std::size_t>> Groups::members() const {
  std::vector<std::vector<std::size_t>> out(count());
  for (std::size_t row = 0; row < group_of_row.size(); ++row) {
    if (group_of_row[row] != kNoGroup) out[group_of_row[row]].push_back(row);
  }
  return out;
}

Groups group_rows(const Table& table, std::span<const std::size_t> key_cols, GroupOrder order) {
  return group_impl(table, key_cols, order, nullptr, table.rows(), true);
}

Groups group_rows(const Table& table, std::span<const std::size_t> key_cols, GroupOrder order,
                  std::span<const std::size_t> rows) {
  return group_impl(table, key_cols, order, rows.data(), rows.size(), false);
}

std::vector<double> group_sums(const Groups& groups, std::span<const double> values) {
  std::vector<CompensatedSum> sums(groups.count());
  for (std::size_t row = 0; row < groups.group_of_row.size(); ++row) {
    const std::uint32_t g = groups.group_of_row[row];
    if (g != kNoGroup) sums[g].add(values[row]);
  }
  std::vector<double> out(sums.size());
  for (std::size_t g = 0; g < sums.size(); ++g) out[g] = sums[g].value();
  return out;
}

int compare_rows(const Table& table, std::span<const std::size_t> key_cols, std::size_t a,
                 std::size_t b) noexcept {
  for (std::size_t c : key_cols) {
    const int cmp = compare_keys(table.at(a, c), table.at(b, c));
    if (cmp != 0) return cmp;
  }
  return 0;
}

std::vector<std::size_t> stable_sort_order(const Table& table,
                                           std::span<const std::size_t> key_cols) {
  std::vector<std::size_t> order(table.rows());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare_rows(table, key_cols, a, b) < 0;
  });
  return order;
}

Table pivot_sum(const Table& table, std::span<const std::size_t> key_cols,
                const Cells& column_key, std::span<const double> values) {
  std::vector<std::size_t> rows;
  rows.reserve(table.rows());
  for (std::size_t r = 0; r < table.rows(); ++r) {
    if (!column_key[r].is_null()) rows.push_back(r);
  }
  const Groups groups = group_rows(table, key_cols, GroupOrder::Sorted, rows);

  // Distinct column names, ascending.
  Table keys_only;
  keys_only.add_column("key", column_key);
  const std::size_t key_col = 0;
  const Groups columns = group_rows(keys_only, std::span(&key_col, 1), GroupOrder::Sorted, rows);

  const std::size_t width = columns.count();
  std::vector<CompensatedSum> cells(groups.count() * width);
  for (std::size_t r : rows) {
    cells[groups.group_of_row[r] * width + columns.group_of_row[r]].add(values[r]);
  }

  Table out;
  for (std::size_t c : key_cols) {
    Cells keys;
    keys.reserve(groups.count());
    for (std::size_t first : groups.first_row) keys.push_back(table.at(first, c));
    out.add_column(table.name(c), std::move(keys));
  }
  for (std::size_t m = 0; m < width; ++m) {
    Cells sums(groups.count());
    for (std::size_t g = 0; g < groups.count(); ++g) {
      sums[g] = Value::real(cells[g * width + m].value());
    }
    out.add_column(text_form_string(column_key[columns.first_row[m]]), std::move(sums));
  }
  return out;
}

}  // namespace corvanta
