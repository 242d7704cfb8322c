#pragma once
// A low-level keyboard hook that swallows the task-switching and shell combinations: Alt+Tab,
// Alt+Shift+Tab, Alt+Esc, Ctrl+Esc, Ctrl+Shift+Esc and the Windows keys. Every other key, the
// ones that type and edit a password included, goes through.
#include <cstdint>

namespace mv::winapi {

void StartKeyboardBlock();
void StopKeyboardBlock();
bool KeyboardBlockOn();

// The hook's decision for one key event, given the modifiers held (the system's own Alt flag is
// not to be trusted: Wine never sets it).
struct KeyEvent {
  std::uint32_t vk;
  bool alt, ctrl;
};
bool IsBlockedKey(const KeyEvent& key);

}  // namespace mv::winapi
