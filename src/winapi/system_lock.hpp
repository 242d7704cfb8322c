#pragma once
// Blocking the system's key combinations and the taskbar while the screen is locked.
#include <windows.h>

namespace mv::winapi {

// Sets (false) or clears (true) the system's screen-saver-running flag. Since that flag blocks no
// key on today's systems, false also starts the keyboard block (keyboard_block.hpp) and true ends
// it.
void SetSystemKeys(bool Enabled);
// Enables or disables the taskbar window, when there is one.
void EnableTaskbar(bool Enabled);

// Whatever kills the program unexpectedly (an unhandled exception, std::terminate, abort) lifts
// the system lock first, so the machine is never left crippled. Installed once at start.
void InstallFatalErrorGuard();

// The user32 calls, replaceable by tests that record them.
struct SystemLockApi {
  BOOL(WINAPI* systemParametersInfo)(UINT action, UINT param, PVOID value, UINT winIni);
  HWND(WINAPI* findWindow)(LPCSTR className, LPCSTR windowName);
  BOOL(WINAPI* enableWindow)(HWND window, BOOL enable);
};
void SetSystemLockApiForTesting(const SystemLockApi* api);

}  // namespace mv::winapi
