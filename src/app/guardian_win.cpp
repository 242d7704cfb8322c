#include "app/guardian.hpp"

#include "base/diagnostic.hpp"
#include "base/exit_codes.hpp"
#include "ui/tick_clock.hpp"

namespace mv::app {

// ---- the lock's side

GuardLink::~GuardLink() {
  if (!thread_) return;
  SetEvent(stop_.Get());
  WaitForSingleObject(thread_.Get(), INFINITE);
}

bool GuardLink::Join(DWORD starter, std::uint32_t roll, const winapi::SystemState& state) {
  return group_.Join(starter, roll, state) == kLockSlot;
}

bool GuardLink::Start(const winapi::SystemState& state, HANDLE failures) {
  if (!asked_) {
    asked_ = true;
    state_ = state;
    failures_ = failures;
  }
  return KeepStarting();
}

bool GuardLink::KeepStarting() {
  if (thread_ || !GuardiansEnabled()) return true;
  if (!asked_ || !starts_.Due(ui::TickNow())) return false;
  if (TryStart()) {
    starts_.Succeeded();
    return true;
  }
  starts_.Failed(ui::TickNow());
  return false;
}

// Every step is checked: a lock whose guardians did not start is no guarded lock.
bool GuardLink::TryStart() {
  if (group_.Slot() < 0 && !group_.Create(state_, failures_)) return false;
  group_.MarkReady();
  if (!stop_) {
    stop_.Reset(GuardianCalls().createEvent(nullptr, TRUE, FALSE, nullptr));
    if (!stop_) {
      base::LogFailure("guardian: CreateEvent to stop the lock's tending");
      return false;
    }
  }
  // A thread of its own with a small stack: the system's thread pool would add two threads, and
  // Wine commits the whole of each thread's stack.
  constexpr SIZE_T kStack = 64 * 1024;
  thread_.Reset(GuardianCalls().createThread(nullptr, kStack, Tend, this,
                                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread_) base::LogFailure("guardian: CreateThread to tend the guardians");
  return static_cast<bool>(thread_);
}

void GuardLink::End(GroupEnd why) {
  // The thread stops first: what it starts is then named in the roll before the group ends.
  if (thread_) {
    SetEvent(stop_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
  }
  group_.End(why);
}

DWORD WINAPI GuardLink::Tend(void* self) {
  GuardGroup& group = static_cast<GuardLink*>(self)->group_;
  const HANDLE stop = static_cast<GuardLink*>(self)->stop_.Get();
  while (group.Ended() == GroupEnd::None) {
    group.StartMissingMembers();
    if (!group.WaitForChange(stop)) return 0;
  }
  return 0;
}

// ---- the guardian's side

int RunGuardian(DWORD starter, std::uint32_t roll, const winapi::SystemState& state) {
  GuardGroup group;
  const int slot = group.Join(starter, roll, state);
  if (slot < 0 || slot == kLockSlot) return base::kCannotStart;
  if (group.Ended() == GroupEnd::None) {
    group.MarkReady();
    while (group.Ended() == GroupEnd::None) {
      group.StartMissingMembers();
      if (group.Ended() != GroupEnd::None) break;
      group.WaitForChange(nullptr);
    }
  }
  group.WaitForOwnStarts();
  group.ReleaseStarts();
  return group.Ended() == GroupEnd::HandedToWindows ? base::kHandedToWindows : base::kExitOk;
}

}  // namespace mv::app
