#pragma once
// The system's tick count: milliseconds since the system started, which no change of the date or
// time moves. The pause after wrong passwords and the rhythm of the windows' timers are measured
// on it.
#include <cstdint>
#include <functional>

#include "base/scoped_override.hpp"

namespace mv::ui {

std::uint64_t TickNow();

// In-process tests put a clock of their own in place of the system's for as long as this lives.
class ScopedTickClock : base::ScopedOverride<std::function<std::uint64_t()>> {
 public:
  explicit ScopedTickClock(std::function<std::uint64_t()> clock);
};

}  // namespace mv::ui
