// The group's starts of its members: the lock brought back and the guardians started again, each
// after the back-off of its failed starts, and the jobs that end a start left half done.
#include "app/guard_group_win.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/guardian_calls_win.hpp"
#include "app/member_start_win.hpp"
#include "base/diagnostic.hpp"
#include "ui/tick_clock.hpp"

namespace mv::app {
namespace {

// How long a start waits for what it started to run as a member before it goes on (a later look
// lets the start's job go then).
constexpr DWORD kReadyWait = 3000;

void GiveTheMachineBack(const winapi::SystemState& state) {
  winapi::AdoptSystemState(state);
  winapi::RestoreSystemKeys();
  winapi::EnableTaskbar(true);
}

}  // namespace

void GuardGroup::ReleaseStarts() {
  for (auto it = starts_.begin(); it != starts_.end();) {
    const DWORD pid = it->first;
    const bool member = std::any_of(std::begin(roll_->ready), std::end(roll_->ready),
                                    [&](LONG ready) { return static_cast<DWORD>(ready) == pid; });
    if (member) {
      // It runs as a member: nothing of its job is left to end it.
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
      if (!SetInformationJobObject(it->second.Get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
        base::LogFailure("guardian: releasing the job of a start");
      }
    }
    const auto process = processes_.find(pid);
    const bool gone = process == processes_.end() || !IsRunning(process->second.Get());
    it = member || gone ? starts_.erase(it) : std::next(it);
  }
}

// A member's start left half done by a killed starter ends with the starter, through its job; a
// member that never ran as one is started again in its place by whoever tends the slot now.
void GuardGroup::Start(int slot) {
  roll_->ready[slot] = 0;
  roll_->pid[slot] = 0;
  roll_->starter[slot] = static_cast<LONG>(Self());
  StartedMember started = StartMember(slot == kLockSlot ? "/relock" : "/guard", roll_.Section(),
                                      roll_.Mutex(), roll_.Failures(), state_);
  if (!started.process.process) return;
  const DWORD pid = started.process.processId;
  const HANDLE process = started.process.process.Get();
  processes_[pid] = std::move(started.process.process);
  if (started.job) starts_[pid] = std::move(started.job);
  roll_->pid[slot] = static_cast<LONG>(pid);
  roll_.Remember(pid);
  // Until it runs as a member, its job ends it with this one; that time is kept short, so that a
  // kill of this member right after the start leaves the start running.
  for (DWORD waited = 0;
       waited < kReadyWait && IsRunning(process) && static_cast<DWORD>(roll_->ready[slot]) != pid;
       waited += 5) {
    Sleep(5);
  }
  ReleaseStarts();
}

void GuardGroup::StartGuardian(int slot) {
  Backoff& starts = guardianStarts_[static_cast<std::size_t>(slot)];
  if (!starts.Due(ui::TickNow())) return;
  Start(slot);
  if (roll_->pid[slot] != 0) {
    starts.Succeeded();
  } else {
    starts.Failed(ui::TickNow());
  }
}

void GuardGroup::StartLock() {
  const auto ended = static_cast<DWORD>(roll_->pid[kLockSlot]);
  if (ended != 0 && static_cast<DWORD>(roll_->countedLock) != ended && !Alive(ended)) {
    roll_->countedLock = static_cast<LONG>(ended);
    DWORD code = 0;
    if (static_cast<DWORD>(roll_->starter[kLockSlot]) != Self()) {
      roll_->lockStarts.Succeeded();  // not a start of this member's: nothing to count
    } else if (GetExitCodeProcess(Process(ended), &code)) {
      CountLockStart(IsFailedStart(code));
    }
  }
  if (Ended() != GroupEnd::None || !roll_->lockStarts.Due(GetTickCount64())) return;
  Start(kLockSlot);
  if (roll_->pid[kLockSlot] == 0) CountLockStart(true);
}

// The roll's back-off runs on the system's tick count, which every member reads alike.
void GuardGroup::CountLockStart(bool failed) {
  if (app::CountLockStart(roll_->lockStarts, failed, GetTickCount64()) &&
      GuardianCalls().lockWorkStation()) {
    // Windows' own lock holds the machine now: what the lock changed is given back as it was
    // before the first lock.
    roll_->ended = static_cast<LONG>(GroupEnd::HandedToWindows);
    GiveTheMachineBack(state_);
  }
}

void GuardGroup::WaitForOwnStarts() const {
  if (!roll_) return;
  for (int s = 0; s < kMembers; ++s) {
    const auto pid = static_cast<DWORD>(roll_->pid[s]);
    if (s == slot_ || pid == 0 || static_cast<DWORD>(roll_->starter[s]) != Self()) continue;
    const base::KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    for (DWORD waited = 0; waited < kNamingTimeout && IsRunning(process.Get()) &&
                           static_cast<DWORD>(roll_->ready[s]) != pid;
         waited += 10) {
      Sleep(10);
    }
  }
}

}  // namespace mv::app
