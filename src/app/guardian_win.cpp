#include "app/guardian.hpp"

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/process_protection.hpp"
#include "app/single_instance.hpp"
#include "base/diagnostic.hpp"
#include "base/exit_codes.hpp"
#include "base/utf8.hpp"
#include "store/paths.hpp"
#include "ui/tick_clock.hpp"

namespace mv::app {

struct Roll {
  LONG magic;
  LONG mutex;     // the group's mutex: its handle's value, the same in every member (inherited)
  LONG failures;  // the section of the lock's failed attempts, the same way; 0 when none
  volatile LONG pid[kMembers];
  volatile LONG starter[kMembers];  // who started the process named; 0 for the first lock
  volatile LONG ready[kMembers];    // the process named, once it runs as a member
  volatile LONG ended;              // GroupEnd
  volatile LONG failedStarts;
  volatile LONG countedLock;  // the ended lock whose exit code was counted
  volatile LONG pausedFor;    // failedStarts when the pause was set
  volatile LONGLONG notBefore;
  volatile LONG historyCount;
  volatile LONG history[64];  // every process that was a member, oldest overwritten first
};

namespace {

constexpr LONG kRollMagic = 0x4D76526C;
const GuardianApi kSystem{};
const GuardianApi* g_api = &kSystem;
bool g_enabled = true;

// A member's start that waits longer than this for its name in the roll has lost its starter.
constexpr DWORD kNamingTimeout = 10000;
// How long a member waits for the group's mutex before it tries again later: only a member
// stopped by force (beyond what the lock withstands) holds it longer than a start takes.
constexpr DWORD kMutexTimeout = 5000;
// How often the roll is read while every member runs, and while one is being started.
constexpr DWORD kSettledLook = 500;
// How long a start waits for what it started to run as a member before it goes on (a later look
// lets the start's job go then).
constexpr DWORD kReadyWait = 3000;
constexpr DWORD kUnsettledLook = 50;

DWORD Self() { return GetCurrentProcessId(); }

std::string Arguments(const char* mode, HANDLE section, const winapi::SystemState& state) {
  return std::string(mode) + " " + std::to_string(Self()) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(section)) + " " +
         std::to_string(state.Pack());
}

// A job that ends its process when its last handle closes: the starter's, so that a start is ended
// with a starter that dies before the process runs as a member. Breakaway stays allowed, so that
// the members it starts in turn leave it where the jobs above allow it.
base::KernelHandle StartJob() {
  base::KernelHandle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!job || !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
    base::LogFailure("guardian: the job of a start");
    job.Reset();
  }
  return job;
}

struct Started {
  PROCESS_INFORMATION info{};
  base::KernelHandle job;  // null when none could be made
};

// The program file again, with only the roll, the mutex and the memory of failed attempts (when
// there is one) inherited, in this process's current directory, keeping the user's other programs
// out from its first instruction. Out of the lock's job where the job allows it, so that ending the
// job does not end the group; in a job of the start's own until it runs as a member.
Started StartProgram(const std::string& arguments, HANDLE section, HANDLE mutex, HANDLE failures) {
  Started started;
  PROCESS_INFORMATION& info = started.info;
  const std::wstring exe = base::Wide(store::ProgramPath());
  std::wstring commandLine = L"\"" + exe + L"\" " + base::Wide(arguments);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    base::LogFailure("guardian: InitializeProcThreadAttributeList");
    return started;
  }
  HANDLE inherited[] = {section, mutex, failures};
  const SIZE_T count = failures ? 3 : 2;
  // Without the list the child would inherit every inheritable handle of this process.
  if (!g_api->updateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                        count * sizeof(HANDLE), nullptr, nullptr)) {
    base::LogFailure("guardian: UpdateProcThreadAttribute(PROC_THREAD_ATTRIBUTE_HANDLE_LIST)");
    DeleteProcThreadAttributeList(attributes);
    return started;
  }
  SECURITY_ATTRIBUTES* protection = ProtectedProcessAttributes();
  started.job = StartJob();
  STARTUPINFOEX startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  // Suspended until it is in its job.
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED;
  BOOL ok = CreateProcess(exe.c_str(), commandLine.data(), protection, nullptr, TRUE,
                          flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup.StartupInfo,
                          &info);
  if (!ok) {
    ok = CreateProcess(exe.c_str(), commandLine.data(), protection, nullptr, TRUE, flags, nullptr,
                       nullptr, &startup.StartupInfo, &info);
  }
  if (!ok) base::LogFailure("guardian: CreateProcess", arguments);
  DeleteProcThreadAttributeList(attributes);
  if (!ok) return Started{};
  if (started.job && !AssignProcessToJobObject(started.job.Get(), info.hProcess)) {
    base::LogFailure("guardian: AssignProcessToJobObject", arguments);
    started.job.Reset();
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  info.hThread = nullptr;
  return started;
}

std::wstring TypeOf(HANDLE handle) {
  struct TypeInformation {
    UNICODE_STRING name;
    ULONG reserved[22];
    wchar_t text[64];
  } info{};
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectTypeInformation, &info, sizeof info, &length) != 0) return {};
  return std::wstring(info.name.Buffer, info.name.Length / sizeof(wchar_t));
}

DWORD ParentOf(DWORD pid) {
  const base::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.Get(), &entry); more;
       more = Process32Next(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == pid) return entry.th32ParentProcessID;
  }
  return 0;
}

bool IsRunning(HANDLE process) {
  return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

void GiveTheMachineBack(const winapi::SystemState& state) {
  winapi::AdoptSystemState(state);
  winapi::RestoreSystemKeys();
  winapi::EnableTaskbar(true);
}

}  // namespace

// ---- the rules

bool NeedsStart(const SlotView& slot) {
  return slot.empty || !slot.alive || (!slot.ready && !slot.starterAlive);
}

int StarterOf(int slot, const std::array<bool, kMembers>& running) {
  static constexpr int kOrder[kMembers][2] = {{1, 2}, {0, 2}, {0, 1}};
  for (int member : kOrder[slot]) {
    if (running[static_cast<std::size_t>(member)]) return member;
  }
  return -1;
}

int FailedStartsAfter(int failedStarts, std::optional<DWORD> exitCode) {
  if (!exitCode || *exitCode == DWORD{base::kCannotStart} ||
      *exitCode == DWORD{base::kWindowFailure}) {
    return failedStarts + 1;
  }
  return 0;
}

DWORD PauseAfter(int failedStarts) {
  constexpr DWORD kLongest = 60000;
  const int doublings = std::max(0, failedStarts - kFailedStartsToGiveUp);
  return doublings >= 6 ? kLongest : std::min<DWORD>(kLongest, 1000u << doublings);
}

DWORD GuardianRetryPause(int failures) {
  return PauseAfter(std::max(1, failures) + kFailedStartsToGiveUp - 1);
}

HANDLE HandedOver(std::uint32_t value, const wchar_t* type) {
  // Handles are multiples of four; the pseudo-handles of the process and its thread (and the
  // tokens') sit at the top of the range.
  if (value == 0 || (value & 3) != 0 || value >= 0xFFFFFFF0u) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags) || !(flags & HANDLE_FLAG_INHERIT)) return nullptr;
  return TypeOf(handle) == type ? handle : nullptr;
}

// ---- a member

Group::~Group() {
  if (roll_) UnmapViewOfFile(roll_);
}

bool Group::Take() const {
  const DWORD got = WaitForSingleObject(mutex_, kMutexTimeout);
  return got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;  // abandoned: its holder was killed
}

void Group::Give() const { ReleaseMutex(mutex_); }

bool Group::Found(const winapi::SystemState& state, HANDLE failures) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  base::KernelHandle section(g_api->createFileMapping(INVALID_HANDLE_VALUE, &inheritable,
                                                      PAGE_READWRITE, 0, sizeof(Roll), nullptr));
  if (!section) {
    base::LogFailure("guardian: CreateFileMapping for the roll");
    return false;
  }
  auto* roll =
      static_cast<Roll*>(g_api->mapViewOfFile(section.Get(), FILE_MAP_WRITE, 0, 0, sizeof(Roll)));
  if (!roll) {
    base::LogFailure("guardian: MapViewOfFile of the roll");
    return false;
  }
  const HANDLE mutex = g_api->createMutex(&inheritable, FALSE, nullptr);
  if (!mutex) {
    base::LogFailure("guardian: CreateMutex for the roll");
    UnmapViewOfFile(roll);
    return false;
  }
  section_ = std::move(section);
  roll_ = roll;
  mutex_ = mutex;
  roll_->magic = kRollMagic;
  roll_->mutex = static_cast<LONG>(reinterpret_cast<std::uintptr_t>(mutex_));
  failures_ = failures;
  roll_->failures = static_cast<LONG>(reinterpret_cast<std::uintptr_t>(failures_));
  roll_->pid[kLockSlot] = static_cast<LONG>(Self());
  Remember(Self());
  slot_ = kLockSlot;
  state_ = state;
  return true;
}

int Group::Join(DWORD starter, std::uint32_t value, const winapi::SystemState& state) {
  HANDLE section = HandedOver(value, L"Section");
  if (!section) return -1;
  MEMORY_BASIC_INFORMATION region{};
  auto* roll = static_cast<Roll*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  if (!roll) return -1;
  section_.Reset(section);
  roll_ = roll;
  if (VirtualQuery(roll, &region, sizeof region) < sizeof region ||
      region.RegionSize < sizeof(Roll) || roll->magic != kRollMagic) {
    return -1;
  }
  mutex_ = HandedOver(static_cast<std::uint32_t>(roll->mutex), L"Mutant");
  if (!mutex_) return -1;
  // The lock's memory of failed attempts: none named (it could not be made), or an inherited
  // section; a lock brought back without it fails closed.
  if (roll->failures != 0) {
    failures_ = HandedOver(static_cast<std::uint32_t>(roll->failures), L"Section");
    if (!failures_) return -1;
  }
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
      if (static_cast<DWORD>(roll->pid[s]) == Self() &&
          static_cast<DWORD>(roll->starter[s]) == starter) {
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

void Group::Ready() {
  if (roll_ && slot_ >= 0) InterlockedExchange(&roll_->ready[slot_], static_cast<LONG>(Self()));
}

bool Group::Holds() const {
  return roll_ && slot_ >= 0 && static_cast<DWORD>(roll_->pid[slot_]) == Self();
}

bool Group::WasMember(DWORD pid) const {
  if (!roll_) return false;
  const LONG count =
      std::min(LONG{roll_->historyCount}, static_cast<LONG>(std::size(roll_->history)));
  return std::any_of(roll_->history, roll_->history + count,
                     [pid](LONG member) { return static_cast<DWORD>(member) == pid; });
}

GroupEnd Group::Ended() const {
  return roll_ ? static_cast<GroupEnd>(roll_->ended) : GroupEnd::None;
}

void Group::Remember(DWORD pid) {
  const LONG at = roll_->historyCount % static_cast<LONG>(std::size(roll_->history));
  roll_->history[at] = static_cast<LONG>(pid);
  roll_->historyCount = roll_->historyCount + 1;
}

HANDLE Group::Process(DWORD pid) {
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

bool Group::Alive(DWORD pid) { return pid == Self() || IsRunning(Process(pid)); }

bool Group::Running(int slot) {
  if (slot == slot_) return true;
  const auto pid = static_cast<DWORD>(roll_->pid[slot]);
  return pid != 0 && static_cast<DWORD>(roll_->ready[slot]) == pid && Alive(pid);
}

SlotView Group::View(int slot) {
  const auto pid = static_cast<DWORD>(roll_->pid[slot]);
  const auto starter = static_cast<DWORD>(roll_->starter[slot]);
  SlotView view;
  view.empty = pid == 0;
  view.alive = pid != 0 && Alive(pid);
  view.ready = pid != 0 && static_cast<DWORD>(roll_->ready[slot]) == pid;
  view.starterAlive = starter != 0 && Alive(starter);
  return view;
}

void Group::Tend() {
  if (!roll_ || slot_ < 0) return;
  ReleaseStarts();
  if (Ended() != GroupEnd::None || !Take()) return;
  if (Ended() == GroupEnd::None) {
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
  Give();
  // Only the processes the roll names still need watching.
  for (auto it = processes_.begin(); it != processes_.end();) {
    const bool named =
        std::any_of(std::begin(roll_->pid), std::end(roll_->pid),
                    [&](LONG pid) { return static_cast<DWORD>(pid) == it->first; }) ||
        std::any_of(std::begin(roll_->starter), std::end(roll_->starter),
                    [&](LONG pid) { return static_cast<DWORD>(pid) == it->first; });
    it = named ? std::next(it) : processes_.erase(it);
  }
}

void Group::ReleaseStarts() {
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
void Group::Start(int slot) {
  roll_->ready[slot] = 0;
  roll_->pid[slot] = 0;
  roll_->starter[slot] = static_cast<LONG>(Self());
  Started started =
      StartProgram(Arguments(slot == kLockSlot ? "/relock" : "/guard", section_.Get(), state_),
                   section_.Get(), mutex_, failures_);
  if (!started.info.hProcess) return;
  processes_[started.info.dwProcessId].Reset(started.info.hProcess);
  if (started.job) starts_[started.info.dwProcessId] = std::move(started.job);
  roll_->pid[slot] = static_cast<LONG>(started.info.dwProcessId);
  Remember(started.info.dwProcessId);
  // Until it runs as a member, its job ends it with this one; that time is kept short, so that a
  // kill of this member right after the start leaves the start running.
  for (DWORD waited = 0; waited < kReadyWait && IsRunning(started.info.hProcess) &&
                         static_cast<DWORD>(roll_->ready[slot]) != started.info.dwProcessId;
       waited += 5) {
    Sleep(5);
  }
  ReleaseStarts();
}

void Group::StartGuardian(int slot) {
  Retry& retry = retries_[static_cast<std::size_t>(slot)];
  if (ui::TickNow() < retry.notBefore) return;
  Start(slot);
  if (roll_->pid[slot] != 0) {
    retry = Retry{};
    return;
  }
  ++retry.failures;
  retry.notBefore = ui::TickNow() + GuardianRetryPause(retry.failures);
}

void Group::StartLock() {
  const auto ended = static_cast<DWORD>(roll_->pid[kLockSlot]);
  if (ended != 0 && static_cast<DWORD>(roll_->countedLock) != ended && !Alive(ended)) {
    roll_->countedLock = static_cast<LONG>(ended);
    DWORD code = 0;
    if (static_cast<DWORD>(roll_->starter[kLockSlot]) != Self()) {
      roll_->failedStarts = 0;  // not a start of this member's: nothing to count
    } else if (GetExitCodeProcess(Process(ended), &code)) {
      roll_->failedStarts = FailedStartsAfter(roll_->failedStarts, code);
    }
  }
  if (roll_->failedStarts >= kFailedStartsToGiveUp) {
    if (roll_->pausedFor != roll_->failedStarts) {
      roll_->pausedFor = roll_->failedStarts;
      if (g_api->lockWorkStation()) {
        // Windows' own lock holds the machine now: what the lock changed is given back as it
        // was before the first lock.
        roll_->ended = static_cast<LONG>(GroupEnd::HandedToWindows);
        GiveTheMachineBack(state_);
        return;
      }
      roll_->notBefore = static_cast<LONGLONG>(GetTickCount64() + PauseAfter(roll_->failedStarts));
    }
    if (static_cast<LONGLONG>(GetTickCount64()) < roll_->notBefore) return;
  }
  Start(kLockSlot);
  if (roll_->pid[kLockSlot] == 0) roll_->failedStarts = FailedStartsAfter(roll_->failedStarts, {});
}

bool Group::WaitForChange(HANDLE stop) {
  std::vector<HANDLE> handles;
  if (stop) handles.push_back(stop);
  bool settled = true;
  for (int s = 0; s < kMembers; ++s) {
    if (s == slot_) continue;
    settled = settled && Running(s);
    // An ended process is signalled for good: waiting on it would wait for nothing.
    HANDLE process = Process(static_cast<DWORD>(roll_->pid[s]));
    if (IsRunning(process)) handles.push_back(process);
  }
  if (roll_->failedStarts >= kFailedStartsToGiveUp) settled = false;
  const DWORD timeout = settled ? kSettledLook : kUnsettledLook;
  const DWORD got = handles.empty() ? (Sleep(timeout), WAIT_TIMEOUT)
                                    : WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                             handles.data(), FALSE, timeout);
  return !(stop && got == WAIT_OBJECT_0);
}

void Group::WaitForOwnStarts() const {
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

void Group::End(GroupEnd why) {
  if (!roll_ || slot_ < 0) return;
  const bool taken = Take();
  if (roll_->ended == static_cast<LONG>(GroupEnd::None)) roll_->ended = static_cast<LONG>(why);
  if (taken) Give();
  WaitForOwnStarts();
  ReleaseStarts();
}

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
  if (thread_ || !g_enabled) return true;
  if (!asked_ || ui::TickNow() < notBefore_) return false;
  if (TryStart()) {
    failedStarts_ = 0;
    return true;
  }
  ++failedStarts_;
  notBefore_ = ui::TickNow() + GuardianRetryPause(failedStarts_);
  return false;
}

// Every step is checked: a lock whose guardians did not start is no guarded lock.
bool GuardLink::TryStart() {
  if (group_.Slot() < 0 && !group_.Found(state_, failures_)) return false;
  group_.Ready();
  if (!stop_) {
    stop_.Reset(g_api->createEvent(nullptr, TRUE, FALSE, nullptr));
    if (!stop_) {
      base::LogFailure("guardian: CreateEvent to stop the lock's tending");
      return false;
    }
  }
  // A thread of its own with a small stack: the system's thread pool would add two threads, and
  // Wine commits the whole of each thread's stack.
  constexpr SIZE_T kStack = 64 * 1024;
  thread_.Reset(
      g_api->createThread(nullptr, kStack, Tend, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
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
  Group& group = static_cast<GuardLink*>(self)->group_;
  const HANDLE stop = static_cast<GuardLink*>(self)->stop_.Get();
  while (group.Ended() == GroupEnd::None) {
    group.Tend();
    if (!group.WaitForChange(stop)) return 0;
  }
  return 0;
}

// ---- the guardian's side

int RunGuardian(DWORD starter, std::uint32_t roll, const winapi::SystemState& state) {
  Group group;
  const int slot = group.Join(starter, roll, state);
  if (slot < 0 || slot == kLockSlot) return base::kCannotStart;
  if (group.Ended() == GroupEnd::None) {
    group.Ready();
    while (group.Ended() == GroupEnd::None) {
      group.Tend();
      if (group.Ended() != GroupEnd::None) break;
      group.WaitForChange(nullptr);
    }
  }
  group.WaitForOwnStarts();
  group.ReleaseStarts();
  return group.Ended() == GroupEnd::HandedToWindows ? base::kHandedToWindows : base::kExitOk;
}

ScopedGuardianApi::ScopedGuardianApi(const GuardianApi* api)
    : ScopedOverride(g_api, api ? api : &kSystem) {}

ScopedGuardianEnabled::ScopedGuardianEnabled(bool enabled) : ScopedOverride(g_enabled, enabled) {}

}  // namespace mv::app
