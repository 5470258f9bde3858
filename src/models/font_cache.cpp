#include "models/font_cache.h"

#include <map>
#include <utility>

#include "core/definitions.h"

namespace corvanta {
namespace {

// (bold, italic) -> font.
using FontCache = std::map<std::pair<bool, bool>, QFont>;

FontCache& FONT_CACHE() {
  static FontCache cache;
  return cache;
}

}  // namespace

const QFont& _qfont(bool bold, bool italic) {
  FontCache& cache = FONT_CACHE();
  const std::pair key{bold, italic};
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  QFont font;  // a copy of the application font
  if (bold) font.setBold(true);
  if (italic) font.setItalic(true);
  if (font.pointSize() > 0) {
    font.setPointSize(font.pointSize() + FONT_SIZE_OFFSET);
  } else {
    // A pixel-sized application font has no point size to raise.
    font.setPixelSize(font.pixelSize() + FONT_SIZE_OFFSET);
  }
  return cache.emplace(key, font).first->second;
}

}  // namespace corvanta
