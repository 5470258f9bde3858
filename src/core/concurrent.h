#pragma once
// Independent steps of a computation run side by side.

#include <functional>
#include <vector>

namespace corvanta {

// Runs every task, each on its own thread (the first on the calling one), and returns once all
// have finished. A task's failure does not stop the others; afterwards the failure of the first
// failed task in list order is thrown again, so what the caller sees does not depend on timing.
// Tasks must not touch widgets and must not write what another task reads.
void run_concurrently(const std::vector<std::function<void()>>& tasks);

}  // namespace corvanta
