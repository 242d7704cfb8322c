/*
 * Reads the time from a replaceable function held in one static slot, or from GetTickCount64 while
 * that slot is empty.
 */
#include "ui/tick_clock.hpp"

#include <windows.h>

#include <utility>

namespace mv::ui {
namespace {

std::function<std::uint64_t()>& Clock() {
  static std::function<std::uint64_t()> clock;
  return clock;
}

}  // namespace

std::uint64_t TickNow() { return Clock() ? Clock()() : GetTickCount64(); }

ScopedTickClock::ScopedTickClock(std::function<std::uint64_t()> clock)
    : ScopedOverride(Clock(), std::move(clock)) {}

}  // namespace mv::ui
