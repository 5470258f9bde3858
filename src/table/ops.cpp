/*
 * Splits table rows into groups with equal key columns, and sums values or lists rows per group.
 * Both group_rows overloads run group_impl, which turns each row's key into one number, maps those
 * numbers to dense group numbers and, for sorted order, renumbers the groups by key. The resulting
 * Groups is indexed by table row, with kNoGroup marking rows left out; members and group_sums walk
 * it in storage order and skip those rows.
 */
#include "table/ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "table/value_index.h"

namespace corvanta {
namespace {

constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

// Dense numbers of 64-bit keys in order of first appearance (open addressing).
class PairIndex {
 public:
  std::uint32_t insert(std::uint64_t key) {
    // Growing before the table passes half full leaves an empty slot to end every probe. The first
    // insert finds no slots and allocates 64; the insert made with 32 keys stored doubles them,
    // since 33 * 2 > 64.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t pos = detail::mix(key) & mask_;; pos = (pos + 1) & mask_) {
      Slot& slot = slots_[pos];
      // The id marks a slot as empty, because key 0 is valid: it is tuple 0 paired with value 0.
      if (slot.id == kNoGroup) {
        slot = Slot{key, size_};
        return size_++;
      }
      if (slot.key == key) return slot.id;
    }
  }
  [[nodiscard]] std::uint32_t size() const noexcept { return size_; }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t id = kNoGroup;
  };

  // Sizes stay powers of two so that mask_ can replace a modulo. Slots move with their ids, so
  // numbers already handed out remain valid.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id == kNoGroup) continue;
      std::size_t pos = detail::mix(slot.key) & mask_;
      while (slots_[pos].id != kNoGroup) pos = (pos + 1) & mask_;
      slots_[pos] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::uint32_t size_ = 0;
};

Groups group_impl(const Table& table, std::span<const std::size_t> key_cols, GroupOrder order,
                  const std::size_t* rows, std::size_t row_count, bool all_rows) {
  // Each key column numbers its values (same_key classes) and the numbers of the columns so far
  // are folded pairwise into numbers of the key tuples, so no row is compared to another. When
  // most rows take part the columns are read in storage order, which keeps them in cache, and
  // the tuples are renumbered by first appearance along `rows` afterwards.
  auto row_at = [&](std::size_t i) { return all_rows ? i : rows[i]; };
  const bool by_storage = all_rows || row_count * 2 >= table.rows();
  const std::size_t count = by_storage ? table.rows() : row_count;
  auto cell_row = [&](std::size_t i) { return by_storage ? i : rows[i]; };
  // With no key columns every tuple stays 0, so all rows taking part form one group.
  std::vector<std::uint32_t> tuple(count, 0);
  std::uint32_t tuples = count > 0 ? 1 : 0;
  for (std::size_t k = 0; k < key_cols.size(); ++k) {
    const Cells& column = table.column(key_cols[k]);
    ValueIndex values;
    if (k == 0) {
      for (std::size_t i = 0; i < count; ++i) tuple[i] = values.insert(column[cell_row(i)]);
      tuples = static_cast<std::uint32_t>(values.size());
      continue;
    }
    PairIndex pairs;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t value = values.insert(column[cell_row(i)]);
      // Tuple number in the high half, value number in the low half: distinct pairs give distinct
      // keys, and the new numbers are dense again, ready for the next column.
      tuple[i] = pairs.insert((static_cast<std::uint64_t>(tuple[i]) << 32) | value);
    }
    tuples = pairs.size();
  }
  Groups groups;
  groups.group_of_row.assign(table.rows(), all_rows ? 0U : kNoGroup);
  // Needed when storage order also numbered rows outside `rows`. With tuples {0, 1, 0, 2} and rows
  // {3, 1}, tuple 2 becomes group 0 and tuple 1 becomes group 1.
  std::vector<std::uint32_t> first_seen(by_storage && !all_rows ? tuples : 0, kNoGroup);
  for (std::size_t i = 0; i < row_count; ++i) {
    const std::size_t row = row_at(i);
    std::uint32_t group = tuple[by_storage ? row : i];
    if (!first_seen.empty()) {
      if (first_seen[group] == kNoGroup) {
        first_seen[group] = static_cast<std::uint32_t>(groups.count());
      }
      group = first_seen[group];
    }
    // Groups are numbered as they appear, so a number equal to the size is a new group.
    if (group == groups.first_row.size()) groups.first_row.push_back(row);
    groups.group_of_row[row] = group;
  }
  if (order == GroupOrder::Sorted && groups.count() > 1) {
    std::vector<std::uint32_t> by_key(groups.count());
    std::iota(by_key.begin(), by_key.end(), 0U);
    std::stable_sort(by_key.begin(), by_key.end(), [&](std::uint32_t a, std::uint32_t b) {
      // One row stands for its whole group, so sorting compares groups, not all rows.
      return compare_rows(table, key_cols, groups.first_row[a], groups.first_row[b]) < 0;
    });
    std::vector<std::uint32_t> renumber(groups.count());
    std::vector<std::size_t> first_row(groups.count());
    for (std::uint32_t rank = 0; rank < by_key.size(); ++rank) {
      // Inverts by_key: {2, 0, 1} makes old group 2 the new 0, 0 the new 1 and 1 the new 2.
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

std::vector<std::vector<std::size_t>> Groups::members() const {
  std::vector<std::vector<std::size_t>> out(count());
  for (std::size_t row = 0; row < group_of_row.size(); ++row) {
    if (group_of_row[row] != kNoGroup) out[group_of_row[row]].push_back(row);
  }
  return out;
}

Groups group_rows(const Table& table, std::span<const std::size_t> key_cols, GroupOrder order) {
  // The null `rows` is not read, as all_rows makes both row lookups return the index itself.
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
    // `values` is indexed by table row, even when just some rows were grouped.
    if (g != kNoGroup) sums[g].add(values[row]);
  }
  std::vector<double> out(sums.size());
  for (std::size_t g = 0; g < sums.size(); ++g) out[g] = sums[g].value();
  return out;
}

int compare_rows(const Table& table, std::span<const std::size_t> key_cols, std::size_t a,
                 std::size_t b) noexcept {
  // The first differing column decides; with no key columns any two rows are equal.
  for (std::size_t c : key_cols) {
    const int cmp = compare_keys(table.at(a, c), table.at(b, c));
    if (cmp != 0) return cmp;
  }
  return 0;
}

}  // namespace corvanta
