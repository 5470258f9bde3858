#pragma once
// The report views' colours, and the brushes the report models paint them with.

#include <QBrush>
#include <QColor>

namespace corvanta {

inline const QColor CATEGORY_ROW_BG{40, 50, 65};
inline const QColor CATEGORY_ROW_FG{180, 210, 255};
inline const QColor CATEGORY_ZERO_FG{90, 100, 110};
inline const QColor CATEGORY_MANUAL_FG{255, 200, 100};
inline const QColor SUMMARY_POS_FG{100, 220, 140};
inline const QColor SUMMARY_NEG_FG{220, 100, 100};
inline const QColor SUMMARY_TOTAL_BG{50, 58, 70};
inline const QColor ASSIGNED_REF_FG{100, 200, 190};

// Ready-made brushes; the report models hand out these very objects.
inline const QBrush BR_CATEGORY_ROW_BG{CATEGORY_ROW_BG};
inline const QBrush BR_CATEGORY_ROW_FG{CATEGORY_ROW_FG};
inline const QBrush BR_CATEGORY_ZERO_FG{CATEGORY_ZERO_FG};
inline const QBrush BR_CATEGORY_MANUAL_FG{CATEGORY_MANUAL_FG};
inline const QBrush BR_SUMMARY_POS_FG{SUMMARY_POS_FG};
inline const QBrush BR_SUMMARY_NEG_FG{SUMMARY_NEG_FG};
inline const QBrush BR_SUMMARY_TOTAL_BG{SUMMARY_TOTAL_BG};
inline const QBrush BR_ASSIGNED_REF_FG{ASSIGNED_REF_FG};
inline const QBrush BR_UNASSIGNED_REF_FG{QColor(220, 180, 80)};

}  // namespace corvanta
