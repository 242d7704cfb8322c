#include "winapi/keyboard_block.hpp"

#include <windows.h>

#include "base/diagnostic.hpp"

namespace mv::winapi {
namespace {

// The system drops a low-level hook that once answered too slowly, without a word; so the hook
// is put in again at this interval while the block is on.
constexpr UINT kRearmMs = 2000;

HHOOK g_hook = nullptr;
UINT_PTR g_rearmTimer = 0;  // set while the block is on, whether or not a hook could be put in
bool g_altDown = false, g_ctrlDown = false;

bool IsAlt(DWORD vk) { return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU; }
bool IsCtrl(DWORD vk) { return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL; }

// Only keeps a few flags and compares numbers: it answers at once.
LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    if (IsAlt(key->vkCode)) g_altDown = down;
    if (IsCtrl(key->vkCode)) g_ctrlDown = down;
    const bool alt = g_altDown || (key->flags & LLKHF_ALTDOWN);
    // Only Esc depends on Ctrl, and asking the system is a trip to the Wine server, made while
    // the key waits for this hook.
    const bool ctrl =
        key->vkCode == VK_ESCAPE && (g_ctrlDown || (GetAsyncKeyState(VK_CONTROL) & 0x8000));
    if (IsBlockedKey({key->vkCode, alt, ctrl})) return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Arm() {
  HHOOK fresh = SetWindowsHookEx(WH_KEYBOARD_LL, HookProc, GetModuleHandle(nullptr), 0);
  if (!fresh) {  // keep the one there is
    base::LogFailure("keyboard block: SetWindowsHookEx(WH_KEYBOARD_LL)");
    return;
  }
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = fresh;
}

// A hook that could not be put in at the start is tried again here too.
void CALLBACK Rearm(HWND, UINT, UINT_PTR, DWORD) { Arm(); }

}  // namespace

bool IsBlockedKey(const KeyEvent& key) {
  switch (key.vk) {
    case VK_LWIN:
    case VK_RWIN:
      return true;
    case VK_TAB:
      return key.alt;
    case VK_ESCAPE:
      return key.alt || key.ctrl;
    default:
      return false;
  }
}

void StartKeyboardBlock() {
  if (g_hook) return;
  g_altDown = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
  g_ctrlDown = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
  Arm();
  if (!g_rearmTimer) g_rearmTimer = SetTimer(nullptr, 0, kRearmMs, Rearm);
}

void StopKeyboardBlock() {
  if (g_rearmTimer) KillTimer(nullptr, g_rearmTimer);
  g_rearmTimer = 0;
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

bool KeyboardBlockOn() { return g_hook != nullptr; }

}  // namespace mv::winapi
