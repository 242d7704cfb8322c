#include "winapi/keyboard_block.hpp"

#include <utility>

#include "base/diagnostic.hpp"
#include "base/handles_win.hpp"
#include "ui/timer.hpp"

namespace mv::winapi {
namespace {

base::HookHandle g_hook;
bool g_altDown = false, g_ctrlDown = false;
HookInstaller g_installer = nullptr;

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
  base::HookHandle fresh(
      g_installer ? g_installer(HookProc)
                  : SetWindowsHookEx(WH_KEYBOARD_LL, HookProc, GetModuleHandle(nullptr), 0));
  if (!fresh) {  // keep the one there is
    base::LogFailure("keyboard block: SetWindowsHookEx(WH_KEYBOARD_LL)");
    return;
  }
  g_hook = std::move(fresh);  // takes the one before out
}

// The system drops a low-level hook that once answered too slowly, without a word; so the hook
// is put in again while the block is on, and one that could not be put in at the start is tried
// again too. On while the block is on, whether or not a hook is in.
ui::Ticker& Rearming() {
  static ui::Ticker rearming(kKeyboardRearmMs, Arm);
  return rearming;
}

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
  if (!Rearming().Running()) Rearming().Start();
}

void StopKeyboardBlock() {
  Rearming().Stop();
  g_hook.Reset();
}

bool KeyboardBlockOn() { return static_cast<bool>(g_hook); }

ScopedHookInstaller::ScopedHookInstaller(HookInstaller installer)
    : ScopedOverride(g_installer, installer) {}

}  // namespace mv::winapi
