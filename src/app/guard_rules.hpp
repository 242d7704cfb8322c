#pragma once
// The guardians' rules, apart from the processes: which member starts which slot again, when a
// slot needs starting, which ends of the lock count as failed starts, and the one back-off every
// start that failed waits out (the lock's and the guardians').
#include <array>
#include <cstdint>
#include <optional>

namespace mv::app {

inline constexpr int kMembers = 3;
inline constexpr int kLockSlot = 0;  // the others are the guardians

// Why the group ended.
enum class GroupEnd : std::int32_t {
  None = 0,
  Unlocked = 1,         // the right password
  GaveWay = 2,          // another lock of Murkveil was up first
  HandedToWindows = 3,  // the lock could not come back, and Windows' own lock took over
};

// What a member sees of a slot.
struct SlotView {
  bool empty = true;          // no process named, or it is being started by someone who died
  bool alive = false;         // the process named is running
  bool ready = false;         // it has said it runs as a member
  bool starterAlive = false;  // the member that started it is running
};
// A slot that must be started again: nothing in it, its process gone, or a process that never said
// it runs while the one that started it is gone (under Wine a process whose starter dies in the
// middle of its start can wait for ever before it runs any code of its own).
bool NeedsStart(const SlotView& slot);

// Which member starts a slot again: the lock starts the guardians, a guardian the lock; when the
// first choice is not running, the other guardian. -1 when no member is running.
int StarterOf(int slot, const std::array<bool, kMembers>& running);

// Only a lock that itself says it cannot start (the program's own exit codes), or a start that
// could not be made at all (nullopt), is a failed start; a lock that was killed, whatever code
// its killer gave, is none.
bool IsFailedStart(std::optional<std::uint32_t> exitCode);
// From this many failed starts of the lock in a row on, Windows' own lock is asked to take over.
inline constexpr int kFailedStartsToGiveUp = 2;

// The pause after failures in a row: one second after the first, doubling up to a minute.
std::uint32_t PauseAfterFailures(int failures);

// Failures in a row of one kind of start, and the tick before which it is not tried again.
struct Backoff {
  int failures = 0;
  std::uint64_t notBefore = 0;

  bool Due(std::uint64_t now) const { return now >= notBefore; }
  void Succeeded() { *this = Backoff{}; }
  // The first `freeFailures` in a row cost no pause; each one after them waits out the pause.
  void Failed(std::uint64_t now, int freeFailures = 0);
};

// A start of the lock counted in its back-off: a failed one waits out its pause, the first in a
// row none. True when Windows' own lock is to be asked to take over now (once for each failed
// start from kFailedStartsToGiveUp on, for as long as it cannot).
bool CountLockStart(Backoff& lockStarts, bool failed, std::uint64_t now);

}  // namespace mv::app
