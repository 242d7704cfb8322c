#include "app/guard_rules.hpp"

#include <algorithm>

#include "base/exit_codes.hpp"

namespace mv::app {

bool NeedsStart(const SlotView& slot) {
  return slot.empty || !slot.alive || (!slot.ready && !slot.starterAlive);
}

int StarterOf(int slot, const std::array<bool, kMembers>& running) {
  static constexpr int kOrder[kMembers][2] = {{1, 2}, {0, 2}, {0, 1}};
  for (int member : kOrder[slot]) {
    if (running[static_cast<std::size_t>(member)]) return member;
  }
  return -1;
}

bool IsFailedStart(std::optional<std::uint32_t> exitCode) {
  return !exitCode || *exitCode == std::uint32_t{base::kCannotStart} ||
         *exitCode == std::uint32_t{base::kWindowFailure};
}

std::uint32_t PauseAfterFailures(int failures) {
  constexpr std::uint32_t kLongest = 60000;
  if (failures <= 0) return 0;
  const int doublings = failures - 1;
  return doublings >= 6 ? kLongest : std::min<std::uint32_t>(kLongest, 1000u << doublings);
}

void Backoff::Failed(std::uint64_t now, int freeFailures) {
  ++failures;
  notBefore = now + PauseAfterFailures(failures - std::max(0, freeFailures));
}

bool CountLockStart(Backoff& lockStarts, bool failed, std::uint64_t now) {
  if (!failed) {
    lockStarts.Succeeded();
    return false;
  }
  lockStarts.Failed(now, kFailedStartsToGiveUp - 1);
  return lockStarts.failures >= kFailedStartsToGiveUp;
}

}  // namespace mv::app
