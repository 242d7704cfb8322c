#pragma once
// A killed lock comes back. While the screen is locked, three processes of the program watch one
// another: the lock and two guardians (the same program file, with no window). When one of them
// ends without the right password, one of the others starts it again, so that a kill of any two
// still leaves one to bring the others back. This is one member's view of that group, through
// the roll they share (guard_roll_win.hpp).
#include <windows.h>

#include <array>
#include <cstdint>
#include <map>

#include "app/guard_roll_win.hpp"
#include "app/guard_rules.hpp"
#include "base/handles_win.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {

class GuardGroup {
 public:
  GuardGroup() = default;
  GuardGroup(const GuardGroup&) = delete;
  GuardGroup& operator=(const GuardGroup&) = delete;
  ~GuardGroup() = default;

  // The first lock of a run: a new roll, with this process as the lock, naming `failures` (may be
  // null) for every member to hold.
  bool Create(const winapi::SystemState& state, HANDLE failures);
  // A member started by another: the roll handed over, checked (the object, the mutex and the
  // memory of failed attempts it names, the process named as this one's starter, and the roll
  // naming this process). The slot taken, or -1.
  int Join(DWORD starter, std::uint32_t roll, const winapi::SystemState& state);
  int Slot() const { return slot_; }
  // The memory of the lock's failed attempts that the roll names; null when it names none.
  HANDLE Failures() const { return roll_.Failures(); }

  // This member runs as one (the lock: its window is up).
  void MarkReady();
  // Whether the roll still names this process: a lock that lost its slot to another gives way.
  bool Holds() const;
  // Whether the process was ever a member of this group.
  bool WasMember(DWORD pid) const { return roll_.WasMember(pid); }
  GroupEnd Ended() const { return roll_.Ended(); }
  // Ends the group for good: nothing is started again, and the guardians end. Waits for what this
  // member has started to run its own code first, so that no start is left half done.
  void End(GroupEnd why);

  // One look at the others: starts each missing member that is this member's to start.
  void StartMissingMembers();
  // Sleeps until a member ends, the roll may have changed, or `stop` (if any) is set; false on
  // stop.
  bool WaitForChange(HANDLE stop);
  // Before this process ends: waits until what it started runs its own code or has ended.
  void WaitForOwnStarts() const;
  // Lets the starts that now run as members outlive this member; the others end with it.
  void ReleaseStarts();

 private:
  // A member's start that waits longer than this for its name in the roll has lost its starter.
  static constexpr DWORD kNamingTimeout = 10000;

  HANDLE Process(DWORD pid);
  bool Alive(DWORD pid);
  bool Running(int slot);
  SlotView View(int slot);
  void Start(int slot);
  void StartLock();
  void CountLockStart(bool failed);
  void StartGuardian(int slot);

  Roll roll_;
  int slot_ = -1;
  winapi::SystemState state_;
  std::map<DWORD, base::KernelHandle> processes_;
  // The job of each start of this member's that does not run as a member yet: it ends the start
  // should this member end first (under Wine a process whose starter dies in the middle of its
  // start can wait for ever before it runs any code, and no other member may end it).
  std::map<DWORD, base::KernelHandle> starts_;
  // This member's failed starts in a row of each guardian slot it starts.
  std::array<Backoff, kMembers> guardianStarts_{};
};

}  // namespace mv::app
