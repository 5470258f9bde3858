#pragma once
// The local date and time the window works with, from one place so that tests can fix it.

#include <ctime>
#include <optional>

namespace corvanta {

// The local date and time now, or the time a LocalTimeOverride fixed.
[[nodiscard]] std::tm local_now();

// Fixes what local_now() answers for the life of the object.
class LocalTimeOverride {
 public:
  explicit LocalTimeOverride(const std::tm& fixed);
  ~LocalTimeOverride();
  LocalTimeOverride(const LocalTimeOverride&) = delete;
  LocalTimeOverride& operator=(const LocalTimeOverride&) = delete;

 private:
  std::optional<std::tm> previous_;
};

}  // namespace corvanta
