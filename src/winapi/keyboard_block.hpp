#pragma once
// A low-level keyboard hook that swallows the task-switching and shell combinations: Alt+Tab,
// Alt+Shift+Tab, Alt+Esc, Ctrl+Esc, Ctrl+Shift+Esc and the Windows keys. Every other key, the
// ones that type and edit a password included, goes through.
#include <windows.h>

#include <cstdint>

#include "base/scoped_override.hpp"

namespace mv::winapi {

void StartKeyboardBlock();
void StopKeyboardBlock();
bool KeyboardBlockOn();
// The interval at which the hook is put in again while the block is on.
inline constexpr unsigned kKeyboardRearmMs = 2000;

// What puts the hook in (SetWindowsHookEx of WH_KEYBOARD_LL), replaceable by tests (null: the
// system's) for as long as this lives.
using HookInstaller = HHOOK (*)(HOOKPROC proc);
class ScopedHookInstaller : base::ScopedOverride<HookInstaller> {
 public:
  explicit ScopedHookInstaller(HookInstaller installer);
};

// The hook's decision for one key event, given the modifiers held (the system's own Alt flag is
// not to be trusted: Wine never sets it).
struct KeyEvent {
  std::uint32_t vk;
  bool alt, ctrl;
};
bool IsBlockedKey(const KeyEvent& key);

}  // namespace mv::winapi
