#pragma once
// The roll the members of a guardians' group share: an unnamed section, handed from process to
// process by inheritance, that nothing outside the program holds. It names the members and the
// one who started each, holds the group's mutex under which every start is decided, and says when
// the group has ended (the right password), after which nothing is started again. It also names
// the memory of the lock's failed attempts (lock/failure_memory.hpp), which every member inherits
// and hands on, so a lock brought back goes on with them.
#include <windows.h>

#include <cstdint>

#include "app/guard_rules.hpp"
#include "base/handles_win.hpp"

namespace mv::app {

// The roll as it lies in the section. Its members only ever run the same program file.
struct RollLayout {
  LONG magic;
  LONG mutex;     // the group's mutex: its handle's value, the same in every member (inherited)
  LONG failures;  // the section of the lock's failed attempts, the same way; 0 when none
  volatile LONG pid[kMembers];
  volatile LONG starter[kMembers];  // who started the process named; 0 for the first lock
  volatile LONG ready[kMembers];    // the process named, once it runs as a member
  volatile LONG ended;              // GroupEnd
  volatile LONG countedLock;        // the ended lock whose exit code was counted
  // The lock's failed starts in a row, on the system's tick count (the same in every member);
  // changed under the mutex only.
  Backoff lockStarts;
  volatile LONG historyCount;
  volatile LONG history[64];  // every process that was a member, oldest overwritten first
};

class Roll {
 public:
  // A new roll, naming this process as the lock, and `failures` (may be null) for every member to
  // hold. False, logged, when a part could not be made.
  bool Create(HANDLE failures);
  // The roll handed over (a handle's number): its section, its mark, the mutex and the memory of
  // failed attempts it names, each of the right kind and inherited. False otherwise.
  bool Open(std::uint32_t section);

  explicit operator bool() const { return static_cast<bool>(view_); }
  RollLayout* operator->() const { return static_cast<RollLayout*>(view_.Get()); }
  HANDLE Section() const { return section_.Get(); }
  HANDLE Mutex() const { return mutex_.Get(); }
  // Null when the roll names none.
  HANDLE Failures() const { return failures_; }

  // Every start is decided holding this; not held when the mutex could not be had in time (only
  // a member stopped by force holds it longer than a start takes).
  base::MutexHold Hold() const;

  GroupEnd Ended() const;
  void Remember(DWORD pid);
  bool WasMember(DWORD pid) const;
  // Whether the roll names the process as a member or as a member's starter.
  bool Names(DWORD pid) const;

 private:
  bool OpenChecked(std::uint32_t section);

  base::KernelHandle section_;
  base::MappedView view_;
  base::KernelHandle mutex_;
  HANDLE failures_ = nullptr;  // owned by the lock's FailureMemory, or inherited
};

}  // namespace mv::app
