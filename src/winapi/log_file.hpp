#pragma once
// The two logs in the current directory: the failed-attempt log and the task log.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/scoped_override.hpp"

namespace mv::winapi {

// The local time now.
SYSTEMTIME LocalNow();
// In-process tests put a fixed clock in place of the system's for as long as this lives.
class ScopedClock : base::ScopedOverride<std::function<SYSTEMTIME()>> {
 public:
  explicit ScopedClock(std::function<SYSTEMTIME()> clock);
};

// The regional short date, a blank and the long time; the date alone at exactly midnight.
std::string LogTimestamp(const SYSTEMTIME& time);

// The two logs, named without a folder: they go to the current directory of the moment.
inline constexpr char kFailedAttemptLog[] = "incorrect.txt";
inline constexpr char kTaskLog[] = "tasklog.txt";

// Appends the bytes to the log (created when missing): UTF-8 text, so what is ASCII is one byte a
// character. False when it could not be opened or written whole.
bool AppendToLog(const char* name, const std::string& bytes);
// One line of the failed-attempt log: the date and time of the attempt, nothing else.
bool LogFailedAttempt(const SYSTEMTIME& time);
// The full path a log has now, in the current directory; the bare name when it cannot be made.
std::string LogPath(const char* name);

// A local time as one number (its FILETIME, no zone applied) and back; 0 for a time that is not
// one.
std::uint64_t TimeValue(const SYSTEMTIME& time);
SYSTEMTIME TimeOfValue(std::uint64_t value);

}  // namespace mv::winapi
