#pragma once
// The boundary of every event handler: a failure ends the handler, is reported on standard error
// with the handler's name, and never reaches Qt's event loop.

#include <functional>
#include <string_view>

namespace corvanta {

// Runs `work`; returns false when it failed (already reported).
bool guarded(std::string_view where, const std::function<void()>& work) noexcept;

}  // namespace corvanta
