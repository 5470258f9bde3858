#pragma once
// Reading the item-data roles that the report models put on their cells.

#include <QModelIndex>
#include <QVariant>
#include <optional>
#include <string>

namespace corvanta {

// The role's value as text; none when the cell does not answer the role.
[[nodiscard]] inline std::optional<std::string> role_text(const QModelIndex& index, int role) {
  const QVariant value = index.data(role);
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

// True only when the cell answers the role with a true value.
[[nodiscard]] inline bool role_flag(const QModelIndex& index, int role) {
  return index.data(role).toBool();
}

}  // namespace corvanta
