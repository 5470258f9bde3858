#pragma once
// Hash-based grouping, stable sorting and pivoting over tables.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "table/table.h"

namespace corvanta {

enum class GroupOrder {
  FirstAppearance,  // groups in the order their first row appears
  Sorted,           // groups ascending by their keys (compare_keys, first key most significant)
};

// Rows grouped by equal keys (same_key on every key column).
struct Groups {
  std::vector<std::uint32_t> group_of_row;  // group number of every row
  std::vector<std::size_t> first_row;       // first row of every group, in group order
  [[nodiscard]] std::size_t count() const noexcept { return first_row.size(); }
  // The rows of every group, in row order.
  [[nodiscard]] std::vector<std::vector<std::size_t>> members() const;
};

// Groups the rows (all of them, or only `rows` when given) by the key columns.
// Rows left out of `rows` get the group number UINT32_MAX.
[[nodiscard]] Groups group_rows(const Table& table, std::span<const std::size_t> key_cols,
                                GroupOrder order);
[[nodiscard]] Groups group_rows(const Table& table, std::span<const std::size_t> key_cols,
                                GroupOrder order, std::span<const std::size_t> rows);

// Sum per group of the given values (one per row); rows outside every group are skipped.
[[nodiscard]] std::vector<double> group_sums(const Groups& groups, std::span<const double> values);

// Lexicographic compare_keys over the key columns of two rows.
[[nodiscard]] int compare_rows(const Table& table, std::span<const std::size_t> key_cols,
                               std::size_t a, std::size_t b) noexcept;

// Row order that sorts the table ascending by the key columns; equal rows keep their order.
[[nodiscard]] std::vector<std::size_t> stable_sort_order(const Table& table,
                                                         std::span<const std::size_t> key_cols);

// Neumaier-compensated running sum, so totals do not depend on how the rows were ordered. A sum
// that overflows is what plain addition gives (±inf, or NaN for inf - inf), never the NaN of the
// correction term's inf - inf.
class CompensatedSum {
 public:
  // Inline: every pivot and total adds through it once per cell.
  void add(double x) noexcept {
    const double t = sum_ + x;
    if (std::fabs(sum_) >= std::fabs(x)) {
      compensation_ += (sum_ - t) + x;
    } else {
      compensation_ += (x - t) + sum_;
    }
    sum_ = t;
  }
  [[nodiscard]] double value() const noexcept {
    // Once the running sum is not finite it stays so, and the correction means nothing.
    return std::isfinite(sum_) ? sum_ + compensation_ : sum_;
  }

 private:
  double sum_ = 0.0;
  double compensation_ = 0.0;
};

}  // namespace corvanta
