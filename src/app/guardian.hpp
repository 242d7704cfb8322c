#pragma once
// A killed lock comes back. While the screen is locked, a second process of the program, the
// guardian, waits for the lock's process; when that ends without the right password (killed,
// crashed, ended by any means), the guardian starts the program again straight into the lock. The
// lock in turn starts a new guardian when its guardian dies. Only the lock that took the right
// password sets the event that lets the guardian end: an unnamed event, handed from process to
// process by inheritance, that nothing outside the program holds. The memory that keeps the lock's
// failed attempts (lock/failure_memory.hpp) is handed on the same way, so a lock brought back goes
// on with them.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/scoped_override.hpp"
#include "ui/handles.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {

// The lock's side.
class GuardLink {
 public:
  GuardLink() = default;
  GuardLink(const GuardLink&) = delete;
  GuardLink& operator=(const GuardLink&) = delete;
  ~GuardLink();

  // The first lock of a run: the event, and a guardian for this process. `failures` (may be null)
  // is the lock's memory of failed attempts, which every guardian holds and hands on.
  void Start(const winapi::SystemState& state, HANDLE failures);
  // A lock brought back by its guardian: watches that guardian, with the event and the memory it
  // handed over.
  void Join(DWORD guardianPid, std::uint32_t endedEvent, const winapi::SystemState& state,
            HANDLE failures);
  // The right password: the guardian ends and brings nothing back. No guardian is started again.
  void Release();

 private:
  // Null once released, or when it could not be started.
  HANDLE NewGuardian() const;
  void StartGuardian();
  void Watch(HANDLE guardian);
  static DWORD WINAPI WatchGuardians(void* self);

  ui::KernelHandle ended_;
  ui::KernelHandle guardian_;  // the watcher's alone once it runs
  ui::KernelHandle stop_;      // ends the watcher
  ui::KernelHandle watcher_;
  std::atomic<bool> released_{false};
  winapi::SystemState state_;
  HANDLE failures_ = nullptr;  // owned by the lock's FailureMemory
};

// The guardian's side: the whole run of the guardian process, which holds the lock's memory of
// failed attempts (inherited) and hands it to each lock it brings back. Returns its exit code.
int RunGuardian(DWORD lockPid, std::uint32_t endedEvent, const winapi::SystemState& state,
                std::uint32_t failures);

// The lock started again: its process handle, or null when it could not be started.
using Relaunch = std::function<HANDLE()>;
// Watches `lock` (a process handle, owned) until it ends with `ended` set, starting a new lock
// each time the watched one ends without it. When the lock cannot come back (two failed starts in a
// row; a lock that dies within a second of its start counts as one), Windows' own lock takes over
// and the machine is given back. Returns 0 when the lock ended rightly.
int Guard(HANDLE lock, HANDLE ended, const Relaunch& relaunch, const winapi::SystemState& state);

// Windows' own lock, replaceable by tests.
struct GuardianApi {
  BOOL(WINAPI* lockWorkStation)();
};
// This lock in place of the system's (null: the system's) for as long as this lives.
class ScopedGuardianApi : base::ScopedOverride<const GuardianApi*> {
 public:
  explicit ScopedGuardianApi(const GuardianApi* api);
};
// In-process tests run the lock's windows without starting a guardian process: false switches
// the guardian off for as long as this lives.
class ScopedGuardianEnabled : base::ScopedOverride<bool> {
 public:
  explicit ScopedGuardianEnabled(bool enabled);
};

}  // namespace mv::app
