#pragma once
// The pause after wrong passwords, and the record of the failed attempts that a lock brought back
// after a kill goes on with. Portable: times are plain numbers, the tick count in milliseconds and
// the local time of a failure in 100 ns units (a FILETIME of the local time).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mv::lock {

// Failures that cost no pause; the longest pause, which every later failure costs.
inline constexpr std::uint32_t kFreeFailures = 3;
inline constexpr std::uint32_t kLongestPause = 30000;  // ms

// The pause in ms that the failure with this number (1 for the first in a row) costs.
std::uint32_t PauseAfterFailure(std::uint32_t failures);

struct FailureRecord {
  std::uint32_t failures = 0;   // wrong passwords in a row, all of them during this lock
  std::uint64_t pauseEnds = 0;  // the tick count at which the next attempt is taken
  std::uint64_t first = 0;      // local time of the first failure, 0 when there was none
  std::uint64_t last = 0;       // and of the latest

  bool operator==(const FailureRecord&) const = default;
};

// One more failure at this tick count and local time.
void RecordFailure(FailureRecord& record, std::uint64_t nowTick, std::uint64_t nowTime);
// What is left of the pause at this tick count, in ms; 0 when the next attempt is taken.
std::uint32_t PauseLeft(const FailureRecord& record, std::uint64_t nowTick);
// A record from another process of this lock: an end further away than its count's whole pause
// (a tick count from before a restart of the system, or damage) waits that whole pause from now,
// never less.
FailureRecord Resumed(FailureRecord record, std::uint64_t nowTick);
// What a lock does that cannot read the record it was handed: the longest pause, from now, and
// no first failure (how many came before is not known).
FailureRecord Unknown(std::uint64_t nowTick);

// The countdown line under the password box, for what is left of the pause in ms; counts whole
// seconds up, so it never shows 0 while the pause lasts.
std::string PauseLine(std::uint32_t leftMs);

// The words of the record as it lies in memory shared by the lock and its guardians, a check word
// last; a block of two, and which one is current. A kill while one is written leaves the other,
// the current one, whole.
inline constexpr std::size_t kRecordWords = 8;
using RecordWords = std::array<std::uint32_t, kRecordWords>;
struct FailureBlock {
  std::uint32_t current;
  RecordWords slots[2];
};
// Writes into the slot that is not current, then makes it current.
void Store(FailureBlock& block, const FailureRecord& record);
// The current slot's record; nullopt when its check word does not match (damage).
std::optional<FailureRecord> Load(const FailureBlock& block);
// A fresh block holding no failure.
void Clear(FailureBlock& block);

// The owner's message after the right password: the count, the first and the last failure's date
// and time (in the form of the failed-attempt log), and the log's full path on a line of its own.
std::string FailureReport(std::uint32_t failures, const std::string& first, const std::string& last,
                          const std::string& logPath);

}  // namespace mv::lock
