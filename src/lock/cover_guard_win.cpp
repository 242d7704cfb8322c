#include "lock/cover_guard.hpp"

#include "base/diagnostic.hpp"

namespace mv::lock {
namespace {

// A window event callback carries no context of its own.
HWND g_window = nullptr;
UINT g_message = 0;

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                      DWORD) {
  if (!g_window || !hwnd || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  if (event == EVENT_OBJECT_SHOW && GetAncestor(hwnd, GA_PARENT) != GetDesktopWindow()) return;
  // Another program that brings one of this program's windows forward changes nothing to mend.
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process == GetCurrentProcessId()) return;
  PostMessage(g_window, g_message, 0, 0);
}

HWINEVENTHOOK Hook(DWORD event) {
  // Out of context: the callback runs on this thread, from its message loop; the program's own
  // windows are left out, since the lock itself raises these events as it takes the top back.
  const HWINEVENTHOOK hook = SetWinEventHook(event, event, nullptr, OnEvent, 0, 0,
                                             WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (!hook) {
    base::LogFailure("cover guard: SetWinEventHook", event == EVENT_SYSTEM_FOREGROUND
                                                         ? "EVENT_SYSTEM_FOREGROUND"
                                                         : "EVENT_OBJECT_SHOW");
  }
  return hook;
}

}  // namespace

void CoverGuard::Start(HWND window, UINT message) {
  Stop();
  g_window = window;
  g_message = message;
  foreground_ = Hook(EVENT_SYSTEM_FOREGROUND);
  shown_ = Hook(EVENT_OBJECT_SHOW);
}

void CoverGuard::Stop() {
  if (foreground_) UnhookWinEvent(foreground_);
  if (shown_) UnhookWinEvent(shown_);
  foreground_ = shown_ = nullptr;
  g_window = nullptr;
}

}  // namespace mv::lock
