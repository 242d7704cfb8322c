#include "app/guardian.hpp"

#include "app/exit_codes.hpp"

#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "store/paths.hpp"

namespace mv::app {
namespace {

const GuardianApi kSystem{LockWorkStation};
const GuardianApi* g_api = &kSystem;
bool g_enabled = true;

// A lock brought back that ends sooner than this never really came back.
constexpr DWORD kShortestLife = 1000;

std::string Arguments(const char* mode, DWORD pid, HANDLE ended, const winapi::SystemState& state,
                      HANDLE failures) {
  return std::string(mode) + " " + std::to_string(pid) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(ended)) + " " +
         std::to_string(state.Pack()) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(failures));
}

// The program file again, with only the event and the failures' memory inherited, in this
// process's current directory. Out of the lock's job where the job allows it, so that ending the
// job does not end both.
HANDLE StartProgram(const std::string& arguments, HANDLE ended, HANDLE failures) {
  const std::wstring exe = base::Wide(store::ProgramPath());
  std::wstring commandLine = L"\"" + exe + L"\" " + base::Wide(arguments);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return nullptr;
  HANDLE inherited[] = {ended, failures};
  const SIZE_T count = failures ? 2 : 1;
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                            count * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEX startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION info{};
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP;
  BOOL started = CreateProcess(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                               &startup.StartupInfo, &info);
  if (!started) {
    started = CreateProcess(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                            nullptr, &startup.StartupInfo, &info);
  }
  DeleteProcThreadAttributeList(attributes);
  if (!started) return nullptr;
  const ui::KernelHandle thread(info.hThread);
  return info.hProcess;
}

bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

}  // namespace

// ---- the lock's side

GuardLink::~GuardLink() {
  released_ = true;
  if (!watcher_) return;
  SetEvent(stop_.Get());
  WaitForSingleObject(watcher_.Get(), INFINITE);
}

void GuardLink::Start(const winapi::SystemState& state, HANDLE failures) {
  if (ended_ || !g_enabled) return;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  ended_.Reset(CreateEvent(&inheritable, TRUE, FALSE, nullptr));
  if (!ended_) return;
  state_ = state;
  failures_ = failures;
  StartGuardian();
}

void GuardLink::Join(DWORD guardianPid, std::uint32_t endedEvent, const winapi::SystemState& state,
                     HANDLE failures) {
  if (!g_enabled) return;
  ended_.Reset(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(endedEvent)));
  state_ = state;
  failures_ = failures;
  if (HANDLE guardian = OpenProcess(SYNCHRONIZE, FALSE, guardianPid)) {
    Watch(guardian);
  } else {
    StartGuardian();  // it is gone already
  }
}

void GuardLink::Release() {
  released_ = true;
  if (ended_) SetEvent(ended_.Get());
}

HANDLE GuardLink::NewGuardian() const {
  if (released_) return nullptr;
  return StartProgram(Arguments("/guard", GetCurrentProcessId(), ended_.Get(), state_, failures_),
                      ended_.Get(), failures_);
}

void GuardLink::StartGuardian() {
  if (HANDLE guardian = NewGuardian()) Watch(guardian);
}

// The guardian is watched by a thread of its own with a small stack: the system's thread pool
// would add two threads, and Wine commits the whole of each thread's stack.
void GuardLink::Watch(HANDLE guardian) {
  guardian_.Reset(guardian);
  if (watcher_) return;
  stop_.Reset(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  if (!stop_) return;
  constexpr SIZE_T kWatcherStack = 64 * 1024;
  watcher_.Reset(CreateThread(nullptr, kWatcherStack, WatchGuardians, this,
                              STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
}

DWORD WINAPI GuardLink::WatchGuardians(void* self) {
  auto& link = *static_cast<GuardLink*>(self);
  for (;;) {
    HANDLE both[] = {link.stop_.Get(), link.guardian_.Get()};
    if (WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
    HANDLE next = link.NewGuardian();
    if (!next) return 0;
    link.guardian_.Reset(next);
  }
}

// ---- the guardian's side

int Guard(HANDLE lock, HANDLE ended, const Relaunch& relaunch, const winapi::SystemState& state) {
  int failedStarts = 0;
  bool broughtBack = false;  // the first lock was not started here: its age says nothing
  for (;;) {
    const ULONGLONG since = GetTickCount64();
    if (lock) {
      const ui::KernelHandle watched(std::exchange(lock, nullptr));
      // The event is read only once the lock has ended: set by another program while the lock
      // lives, it ends no watch.
      WaitForSingleObject(watched.Get(), INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(watched.Get(), &code);
      if (IsSet(ended)) return 0;
      const bool cameBack =
          !broughtBack || (GetTickCount64() - since >= kShortestLife &&
                           code != DWORD{kCannotStart} && code != DWORD{kWindowFailure});
      failedStarts = cameBack ? 0 : failedStarts + 1;
    }
    if (failedStarts >= 2) break;
    lock = relaunch();
    broughtBack = true;
    if (!lock && ++failedStarts >= 2) break;
  }
  // The lock cannot come back: Windows' own lock takes over, and what the lock changed is given
  // back as it was before the first lock.
  g_api->lockWorkStation();
  winapi::AdoptSystemState(state);
  winapi::SetSystemKeys(true);
  winapi::EnableTaskbar(true);
  return 1;
}

int RunGuardian(DWORD lockPid, std::uint32_t endedEvent, const winapi::SystemState& state,
                std::uint32_t failures) {
  HANDLE ended = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(endedEvent));
  if (WaitForSingleObject(ended, 0) == WAIT_FAILED) return kCannotStart;  // not handed over
  // Held, never read, for as long as the guardian lives; a handle that is no section (or none)
  // is handed on as none, and the lock brought back then fails closed.
  HANDLE memory = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(failures));
  DWORD handleFlags = 0;
  if (memory && !GetHandleInformation(memory, &handleFlags)) memory = nullptr;
  // Null when the lock is gone already: it comes back at once.
  HANDLE lock = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, lockPid);
  const std::string arguments = Arguments("/relock", GetCurrentProcessId(), ended, state, memory);
  return Guard(
      lock, ended, [&] { return StartProgram(arguments, ended, memory); }, state);
}

ScopedGuardianApi::ScopedGuardianApi(const GuardianApi* api)
    : ScopedOverride(g_api, api ? api : &kSystem) {}

ScopedGuardianEnabled::ScopedGuardianEnabled(bool enabled) : ScopedOverride(g_enabled, enabled) {}

}  // namespace mv::app
