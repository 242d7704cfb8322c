#pragma once
// Every exit code of the program, each with one meaning, in one place: the guardians read the
// lock's (app/guardian.hpp), and the README's table lists them.
namespace mv::base {

// Ended as it should: the right password; a settings dialog or preview that ended; a start that
// found a lock up, or a lock that gave way to another; a guardian whose lock was unlocked or gave
// way.
inline constexpr int kExitOk = 0;
// A guardian whose group handed the machine to Windows' own lock.
inline constexpr int kHandedToWindows = 1;
// It cannot start: a command line it cannot follow, an unusable key or password file. The
// guardian counts a lock brought back that ends with this or kWindowFailure as a failed start.
inline constexpr int kCannotStart = 2;
// A window it cannot do without could not be opened.
inline constexpr int kWindowFailure = 3;
// The lock's window destroyed or taken by another program's window while locked: its guardians
// bring a fresh lock, and it counts as no failed start.
inline constexpr int kLockWindowLost = 4;

}  // namespace mv::base
