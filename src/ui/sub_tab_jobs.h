#pragma once
// The pivots of one page's sub-tabs, each computed by its own task from what the drop-downs
// ticked when the jobs were made. The tasks write only into `pivots` and `diffs`.

#include <functional>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace corvanta {

struct SubTabJobs {
  std::vector<std::string_view> keys;
  std::vector<Table> pivots;
  std::vector<Table> diffs;  // Ledger sub-tabs only
  std::vector<std::function<void()>> tasks;
};

}  // namespace corvanta
