#pragma once
// Interning the texts of one column at a time.
//
// Columns repeat a few texts (dates, accounts, names) over many rows. A small table of the
// column's own texts answers those repeats from cache, where the process-wide pool, which holds
// every text of every table, would miss it. A column of mostly distinct texts (references) gains
// nothing from it, so the table steps aside for such a column after a first stretch.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/value.h"

namespace corvanta {

class ColumnTexts {
 public:
  // The interned text; the same as Value::text(bytes).
  [[nodiscard]] Value text(std::string_view bytes);

 private:
  struct Slot {
    std::size_t hash = 0;
    Value value;  // null while the slot is free
  };

  void grow();
  void step_aside();

  Value recent_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::size_t lookups_ = 0;
  std::size_t misses_ = 0;
  bool aside_ = false;
};

}  // namespace corvanta
