#pragma once
// The report views' bold and italic fonts: made once per (bold, italic), FONT_SIZE_OFFSET points
// above the application font of the moment they are first asked for.

#include <QFont>

namespace corvanta {

// The cached font; the reference stays valid for the life of the process.
[[nodiscard]] const QFont& _qfont(bool bold = false, bool italic = false);

}  // namespace corvanta
