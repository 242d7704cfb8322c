#include "winapi/system_lock.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>

#include "winapi/keyboard_block.hpp"

namespace mv::winapi {
namespace {

const SystemLockApi kSystem{SystemParametersInfoA, FindWindowA, EnableWindow};
const SystemLockApi* g_api = &kSystem;
bool g_lockOn = false;

// The accessibility shortcuts (Shift five times, holding the right Shift, holding Num Lock) open
// dialogs of the system that can stand above the lock. Their hotkeys are switched off while
// locked; what was there before comes back exactly, once.
template <class Settings>
struct Hotkey {
  UINT get, set;
  DWORD active;
  std::optional<Settings> saved;

  void SwitchOff() {
    if (saved) return;
    Settings current{};
    current.cbSize = sizeof current;
    if (!g_api->systemParametersInfo(get, sizeof current, &current, 0)) return;
    saved = current;
    if (!(current.dwFlags & active)) return;
    current.dwFlags &= ~active;
    g_api->systemParametersInfo(set, sizeof current, &current, 0);
  }
  void Restore() {
    if (!saved) return;
    Settings original = *saved;
    saved.reset();
    if (original.dwFlags & active) {
      g_api->systemParametersInfo(set, sizeof original, &original, 0);
    }
  }
};

Hotkey<STICKYKEYS> g_stickyKeys{SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS, SKF_HOTKEYACTIVE, {}};
Hotkey<FILTERKEYS> g_filterKeys{SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, FKF_HOTKEYACTIVE, {}};
Hotkey<TOGGLEKEYS> g_toggleKeys{SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS, TKF_HOTKEYACTIVE, {}};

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
    g_stickyKeys.Restore();
    g_filterKeys.Restore();
    g_toggleKeys.Restore();
  } else {
    StartKeyboardBlock();
    g_stickyKeys.SwitchOff();
    g_filterKeys.SwitchOff();
    g_toggleKeys.SwitchOff();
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
