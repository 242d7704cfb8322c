#pragma once
// Blocking the system's key combinations and the taskbar while the screen is locked.
#include <windows.h>

#include <cstdint>

#include "base/scoped_override.hpp"

namespace mv::winapi {

// Sets the system's screen-saver-running flag. Since that flag blocks no key on today's systems,
// this also starts the keyboard block (keyboard_block.hpp) and switches the accessibility hotkeys
// off.
void BlockSystemKeys();
// Clears the flag, ends the block and gives the hotkeys back as they were.
void RestoreSystemKeys();
// Enables or disables the taskbar window, when there is one.
void EnableTaskbar(bool enabled);

// What the system lock changes and gives back that a lock brought back after a kill cannot read
// any more (it would find the locked state): the accessibility hotkeys before the first lock.
struct SystemState {
  bool stickyHotkey = false, filterHotkey = false, toggleHotkey = false;
  std::uint32_t Pack() const;
  static SystemState Unpack(std::uint32_t packed);
};
// Reads the state before the lock switches anything, once per run; later calls return the same.
SystemState RememberSystemState();
// Takes the state a guardian kept from the first lock, in place of reading it.
void AdoptSystemState(const SystemState& state);

// Whatever kills the program unexpectedly (an unhandled exception, std::terminate, abort) lifts
// the system lock first, so the machine is never left crippled. Installed once at start.
void InstallFatalErrorGuard();

// The user32 calls, replaceable by tests that record them.
struct SystemLockApi {
  BOOL(WINAPI* systemParametersInfo)(UINT action, UINT param, PVOID value, UINT winIni);
  HWND(WINAPI* findWindow)(LPCWSTR className, LPCWSTR windowName);
  BOOL(WINAPI* enableWindow)(HWND window, BOOL enable);
};
// These calls in place of the system's (null: the system's) for as long as this lives.
class ScopedSystemLockApi : base::ScopedOverride<const SystemLockApi*> {
 public:
  explicit ScopedSystemLockApi(const SystemLockApi* api);
};
// Forgets everything, as a new process would.
void ResetSystemLockForTesting();

}  // namespace mv::winapi
