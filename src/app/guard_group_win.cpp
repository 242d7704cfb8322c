#include "app/guard_group_win.hpp"

#include <vector>

#include "app/member_start_win.hpp"
#include "app/single_instance.hpp"

namespace mv::app {
namespace {

// How often the roll is read while every member runs, and while one is being started.
constexpr DWORD kSettledLook = 500;
constexpr DWORD kUnsettledLook = 50;

}  // namespace

bool GuardGroup::Create(const winapi::SystemState& state, HANDLE failures) {
  if (!roll_.Create(failures)) return false;
  slot_ = kLockSlot;
  state_ = state;
  return true;
}

int GuardGroup::Join(DWORD starter, std::uint32_t roll, const winapi::SystemState& state) {
  if (!roll_.Open(roll)) return -1;
  // Started by the member named, which runs a Murkveil program: a roll and a mutex of the right
  // kinds handed over by any other program that still runs make no member. A starter killed
  // after it named this process (the lock killed while it starts its guardians) leaves it to
  // carry on with the roll; a group that nothing steers ends with the right password like any.
  if (ParentOf(Self()) != starter) return -1;
  const base::KernelHandle parent(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, starter));
  if (IsRunning(parent.Get()) && !IsMurkveilProgram(ProgramFileOf(starter))) return -1;
  // The starter names this process right after starting it.
  for (DWORD waited = 0; waited < kNamingTimeout; waited += 5) {
    const bool starterUp = IsRunning(parent.Get());
    for (int s = 0; s < kMembers; ++s) {
      if (static_cast<DWORD>(roll_->pid[s]) == Self() &&
          static_cast<DWORD>(roll_->starter[s]) == starter) {
        slot_ = s;
        state_ = state;
        return s;
      }
    }
    if (!starterUp) return -1;
    Sleep(5);
  }
  return -1;
}

void GuardGroup::MarkReady() {
  if (roll_ && slot_ >= 0) InterlockedExchange(&roll_->ready[slot_], static_cast<LONG>(Self()));
}

bool GuardGroup::Holds() const {
  return roll_ && slot_ >= 0 && static_cast<DWORD>(roll_->pid[slot_]) == Self();
}

HANDLE GuardGroup::Process(DWORD pid) {
  if (pid == 0) return nullptr;
  auto found = processes_.find(pid);
  if (found == processes_.end()) {
    found = processes_
                .emplace(pid, base::KernelHandle(OpenProcess(
                                  SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)))
                .first;
  }
  return found->second.Get();
}

bool GuardGroup::Alive(DWORD pid) { return pid == Self() || IsRunning(Process(pid)); }

bool GuardGroup::Running(int slot) {
  if (slot == slot_) return true;
  const auto pid = static_cast<DWORD>(roll_->pid[slot]);
  return pid != 0 && static_cast<DWORD>(roll_->ready[slot]) == pid && Alive(pid);
}

SlotView GuardGroup::View(int slot) {
  const auto pid = static_cast<DWORD>(roll_->pid[slot]);
  const auto starter = static_cast<DWORD>(roll_->starter[slot]);
  SlotView view;
  view.empty = pid == 0;
  view.alive = pid != 0 && Alive(pid);
  view.ready = pid != 0 && static_cast<DWORD>(roll_->ready[slot]) == pid;
  view.starterAlive = starter != 0 && Alive(starter);
  return view;
}

void GuardGroup::StartMissingMembers() {
  if (!roll_ || slot_ < 0) return;
  ReleaseStarts();
  if (Ended() != GroupEnd::None) return;
  {
    const base::MutexHold hold = roll_.Hold();
    if (!hold.Held()) return;
    std::array<bool, kMembers> running{};
    for (int s = 0; s < kMembers; ++s) running[static_cast<std::size_t>(s)] = Running(s);
    for (int s = 0; s < kMembers && Ended() == GroupEnd::None; ++s) {
      if (s == slot_ || !NeedsStart(View(s)) || StarterOf(s, running) != slot_) continue;
      if (s == kLockSlot) {
        StartLock();
      } else {
        StartGuardian(s);
      }
    }
  }
  // Only the processes the roll names still need watching.
  std::erase_if(processes_, [this](const auto& process) { return !roll_.Names(process.first); });
}

bool GuardGroup::WaitForChange(HANDLE stop) {
  std::vector<HANDLE> handles;
  if (stop) handles.push_back(stop);
  bool settled = roll_->lockStarts.failures < kFailedStartsToGiveUp;
  for (int s = 0; s < kMembers; ++s) {
    if (s == slot_) continue;
    settled = settled && Running(s);
    // An ended process is signalled for good: waiting on it would wait for nothing.
    HANDLE process = Process(static_cast<DWORD>(roll_->pid[s]));
    if (IsRunning(process)) handles.push_back(process);
  }
  const DWORD timeout = settled ? kSettledLook : kUnsettledLook;
  const DWORD got = handles.empty() ? (Sleep(timeout), WAIT_TIMEOUT)
                                    : WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                             handles.data(), FALSE, timeout);
  return !(stop && got == WAIT_OBJECT_0);
}

void GuardGroup::End(GroupEnd why) {
  if (!roll_ || slot_ < 0) return;
  {
    const base::MutexHold hold = roll_.Hold();
    if (roll_->ended == static_cast<LONG>(GroupEnd::None)) roll_->ended = static_cast<LONG>(why);
  }
  WaitForOwnStarts();
  ReleaseStarts();
}

}  // namespace mv::app
