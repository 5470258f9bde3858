#pragma once
// What one row of a report tree shows: a typed record per row kind, filled by the builders and
// read by the model's answer methods.

#include <QBrush>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/month_codes.h"
#include "core/types.h"
#include "table/value.h"

namespace corvanta {

// One value per visible month, in visible order (column c shows entry c - 1): a read-only slice
// of a block that the rows of one tree share, so a tree of many rows makes few allocations.
class MonthValues {
 public:
  MonthValues() = default;
  MonthValues(std::initializer_list<double> values);
  explicit MonthValues(std::vector<double> values);
  MonthValues(std::shared_ptr<const std::vector<double>> block, std::size_t offset,
              std::size_t count);

  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] double operator[](std::size_t i) const { return (*block_)[offset_ + i]; }

 private:
  std::shared_ptr<const std::vector<double>> block_;
  std::size_t offset_ = 0;
  std::size_t count_ = 0;
};

struct CustomerInfo {
  QString cid;
  QString cname;
  MonthValues month_totals;
  std::optional<QBrush> brush;  // discrepancy tint
};

struct ContractInfo {
  QString ctid;
  QString ctname;
  MonthValues month_totals;
  std::optional<QBrush> brush;  // the customer's tint
};

struct CategoryInfo {
  std::string cid;
  std::string ctid;
  // Every month the category map holds for (cid, ctid); an immutable snapshot.
  std::shared_ptr<const MonthCodes> codes;
};

struct LineInfo {
  // The text form of the row's detail key, an interned text that lives as long as the process
  // (a null for a null key). The texts are made when asked for: a tree has many lines, and a view
  // shows few of them.
  Value ref;
  bool ref_label = false;  // "Ref " (ledger trees) rather than "Line " before the key
  MonthValues month_values;
  QString cid;
  bool is_interactive = false;
  std::optional<QString> assigned_ctid;
  bool can_clear = false;
  const QBrush* label_fg = nullptr;  // one of the shared brushes, or none
  bool italic = false;
  const QString* tooltip = nullptr;  // one of the fixed tooltip texts, or none

  [[nodiscard]] QString ref_text() const;
  [[nodiscard]] QString label() const;
};

struct TotalInfo {
  MonthValues month_sums;
};

struct SummaryRowInfo {
  CategoryCode code = 0;
  QString label;
  MonthValues amounts;  // 0 for a month without a counted change
};

struct SummaryTotalInfo {
  MonthValues totals_by_month;
};

// TCV, billed to date and remaining balance of a backlog row.
struct BacklogAmounts {
  double tcv = 0.0;
  double billed = 0.0;
  double remaining = 0.0;
  // The amount under one of the info keys "tcv", "billed", "remaining" (0 for any other key).
  [[nodiscard]] double by_key(std::string_view key) const;
};

struct BacklogCustomerInfo {
  QString cid;
  QString cname;
  BacklogAmounts amounts;
};

struct BacklogContractInfo {
  QString ctid;
  QString ctname;
  BacklogAmounts amounts;
};

struct BacklogMonthInfo {
  QString month;
  double amount = 0.0;     // billed in the month
  double remaining = 0.0;  // running balance after the month
};

struct BacklogTotalInfo {
  BacklogAmounts amounts;
};

using NodeInfo = std::variant<std::monostate, CustomerInfo, ContractInfo, CategoryInfo, LineInfo,
                              TotalInfo, SummaryRowInfo, SummaryTotalInfo, BacklogCustomerInfo,
                              BacklogContractInfo, BacklogMonthInfo, BacklogTotalInfo>;

}  // namespace corvanta
