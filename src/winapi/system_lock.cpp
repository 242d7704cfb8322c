#include "winapi/system_lock.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>

#include "winapi/keyboard_block.hpp"

namespace mv::winapi {
namespace {

const SystemLockApi kSystem{SystemParametersInfoA, FindWindowA, EnableWindow};
const SystemLockApi* g_api = &kSystem;
bool g_lockOn = false;

void ReleaseSystemLock() {
  if (!g_lockOn) return;
  SetSystemKeys(true);
  EnableTaskbar(true);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  ReleaseSystemLock();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) { ReleaseSystemLock(); }

}  // namespace

void SetSystemKeys(bool Enabled) {
  DWORD previous = 0;
  g_api->systemParametersInfo(SPI_SETSCREENSAVERRUNNING, Enabled ? 0 : static_cast<UINT>(-1),
                              &previous, 0);
  g_lockOn = !Enabled;
  if (Enabled) {
    StopKeyboardBlock();
  } else {
    StartKeyboardBlock();
  }
}

void EnableTaskbar(bool Enabled) {
  if (HWND taskbar = g_api->findWindow("Shell_traywnd", "")) {
    g_api->enableWindow(taskbar, Enabled ? TRUE : FALSE);
  }
}

void InstallFatalErrorGuard() {
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate([] {
    ReleaseSystemLock();
    std::abort();
  });
  std::signal(SIGABRT, OnAbort);
}

void SetSystemLockApiForTesting(const SystemLockApi* api) { g_api = api ? api : &kSystem; }

}  // namespace mv::winapi
