#pragma once
// The guardians from the outside: the link the lock holds to its group, and the whole run of a
// guardian process. The group itself is in guard_group_win.hpp, its rules in guard_rules.hpp.
#include <windows.h>

#include <cstdint>

#include "app/guard_group_win.hpp"
#include "app/guardian_calls_win.hpp"
#include "base/handles_win.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {

// The lock's side: its group, and a thread of its own that starts the guardians it misses.
class GuardLink {
 public:
  GuardLink() = default;
  GuardLink(const GuardLink&) = delete;
  GuardLink& operator=(const GuardLink&) = delete;
  ~GuardLink();

  // A lock brought back: joins the group of the guardian that started it. False when the command
  // line's numbers are not a group handed over by Murkveil.
  bool Join(DWORD starter, std::uint32_t roll, const winapi::SystemState& state);
  // The lock is up: the first lock of a run creates its group, with `failures` (may be null), the
  // lock's memory of failed attempts; then its guardians are tended. A step that fails is logged
  // and the whole start is tried again by KeepStarting, after a pause that doubles from one second
  // up to a minute. Whether the guardians are tended now.
  bool Start(const winapi::SystemState& state, HANDLE failures);
  // Tries the start again when one failed and its pause is over; true while they are tended.
  bool KeepStarting();
  bool Tending() const { return static_cast<bool>(thread_); }
  // The memory of failed attempts the group handed over (checked in Join); null when none.
  HANDLE FailureSection() const { return group_.Failures(); }
  // The right password: the guardians end and bring nothing back.
  void Release() { End(GroupEnd::Unlocked); }
  // Another lock was up first: this lock's group ends without a word.
  void GiveWay() { End(GroupEnd::GaveWay); }
  bool Holds() const { return group_.Slot() < 0 || group_.Holds(); }
  bool WasMember(DWORD pid) const { return group_.Slot() >= 0 && group_.WasMember(pid); }
  bool Ended() const { return group_.Slot() >= 0 && group_.Ended() != GroupEnd::None; }

 private:
  bool TryStart();
  void End(GroupEnd why);
  static DWORD WINAPI Tend(void* self);

  GuardGroup group_;
  base::KernelHandle stop_;  // ends the thread
  base::KernelHandle thread_;
  bool asked_ = false;  // Start was called: KeepStarting has what it needs
  winapi::SystemState state_;
  HANDLE failures_ = nullptr;
  Backoff starts_;
};

// The guardian's side: the whole run of a guardian process. Returns its exit code.
int RunGuardian(DWORD starter, std::uint32_t roll, const winapi::SystemState& state);

}  // namespace mv::app
