#include "winapi/system_lock.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>

#include "winapi/keyboard_block.hpp"

namespace mv::winapi {
namespace {

const SystemLockApi kSystem{SystemParametersInfo, FindWindow, EnableWindow};
const SystemLockApi* g_api = &kSystem;
bool g_lockOn = false;

// The accessibility shortcuts (Shift five times, holding the right Shift, holding Num Lock) open
// dialogs of the system that can stand above the lock. Their hotkeys are switched off while
// locked and come back, once, as they were before the first lock of the run; nothing else of
// these settings is touched.
template <class Settings>
struct Hotkey {
  UINT get, set;
  DWORD active;
  std::optional<bool> wasActive;  // before the first lock, remembered or handed over

  std::optional<Settings> Current() const {
    Settings current{};
    current.cbSize = sizeof current;
    if (!g_api->systemParametersInfo(get, sizeof current, &current, 0)) return std::nullopt;
    return current;
  }
  void Remember() {
    if (wasActive) return;
    if (const auto current = Current()) wasActive = (current->dwFlags & active) != 0;
  }
  void SwitchOff() {
    Remember();
    auto current = Current();
    if (!current || !(current->dwFlags & active)) return;
    current->dwFlags &= ~active;
    g_api->systemParametersInfo(set, sizeof *current, &*current, 0);
  }
  void Restore() {
    if (!wasActive) return;
    const bool on = *wasActive;
    wasActive.reset();
    auto current = Current();
    if (!on || !current || (current->dwFlags & active)) return;
    current->dwFlags |= active;
    g_api->systemParametersInfo(set, sizeof *current, &*current, 0);
  }
};

Hotkey<STICKYKEYS> g_stickyKeys{SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS, SKF_HOTKEYACTIVE, {}};
Hotkey<FILTERKEYS> g_filterKeys{SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, FKF_HOTKEYACTIVE, {}};
Hotkey<TOGGLEKEYS> g_toggleKeys{SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS, TKF_HOTKEYACTIVE, {}};

void ReleaseSystemLock() {
  if (!g_lockOn) return;
  RestoreSystemKeys();
  EnableTaskbar(true);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  ReleaseSystemLock();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) { ReleaseSystemLock(); }

}  // namespace

namespace {

void SetScreenSaverRunning(bool running) {
  DWORD previous = 0;
  g_api->systemParametersInfo(SPI_SETSCREENSAVERRUNNING, running ? static_cast<UINT>(-1) : 0,
                              &previous, 0);
}

}  // namespace

void BlockSystemKeys() {
  SetScreenSaverRunning(true);
  g_lockOn = true;
  StartKeyboardBlock();
  g_stickyKeys.SwitchOff();
  g_filterKeys.SwitchOff();
  g_toggleKeys.SwitchOff();
}

void RestoreSystemKeys() {
  SetScreenSaverRunning(false);
  g_lockOn = false;
  StopKeyboardBlock();
  g_stickyKeys.Restore();
  g_filterKeys.Restore();
  g_toggleKeys.Restore();
}

void EnableTaskbar(bool enabled) {
  if (HWND taskbar = g_api->findWindow(L"Shell_traywnd", L"")) {
    g_api->enableWindow(taskbar, enabled ? TRUE : FALSE);
  }
}

SystemState RememberSystemState() {
  g_stickyKeys.Remember();
  g_filterKeys.Remember();
  g_toggleKeys.Remember();
  return {g_stickyKeys.wasActive.value_or(false), g_filterKeys.wasActive.value_or(false),
          g_toggleKeys.wasActive.value_or(false)};
}

void AdoptSystemState(const SystemState& state) {
  g_stickyKeys.wasActive = state.stickyHotkey;
  g_filterKeys.wasActive = state.filterHotkey;
  g_toggleKeys.wasActive = state.toggleHotkey;
}

std::uint32_t SystemState::Pack() const {
  return (stickyHotkey ? 1u : 0u) | (filterHotkey ? 2u : 0u) | (toggleHotkey ? 4u : 0u);
}

SystemState SystemState::Unpack(std::uint32_t packed) {
  return {(packed & 1u) != 0, (packed & 2u) != 0, (packed & 4u) != 0};
}

void ResetSystemLockForTesting() {
  StopKeyboardBlock();
  g_lockOn = false;
  g_stickyKeys.wasActive.reset();
  g_filterKeys.wasActive.reset();
  g_toggleKeys.wasActive.reset();
}

void InstallFatalErrorGuard() {
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate([] {
    ReleaseSystemLock();
    std::abort();
  });
  std::signal(SIGABRT, OnAbort);
}

ScopedSystemLockApi::ScopedSystemLockApi(const SystemLockApi* api)
    : ScopedOverride(g_api, api ? api : &kSystem) {}

}  // namespace mv::winapi
