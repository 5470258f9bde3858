#pragma once
// Item-data roles answered by the report models and read by the handlers and dialogs.

#include <Qt>

namespace corvanta {

inline constexpr int ROLE_CUSTOMER_ID = Qt::UserRole + 1;
inline constexpr int ROLE_CONTRACT_ID = Qt::UserRole + 2;
inline constexpr int ROLE_MONTH = Qt::UserRole + 3;
inline constexpr int ROLE_IS_CATEGORY_CELL = Qt::UserRole + 4;
inline constexpr int ROLE_CATEGORY_CODE = Qt::UserRole + 5;
inline constexpr int ROLE_REF_NO = Qt::UserRole + 6;
inline constexpr int ROLE_IS_UNASSIGNED_REF = Qt::UserRole + 7;
inline constexpr int ROLE_ASSIGNED_CONTRACT_ID = Qt::UserRole + 8;
inline constexpr int ROLE_CAN_CLEAR = Qt::UserRole + 9;

}  // namespace corvanta
