// The platform's floor for a start: the least a program can do to cover the screen, one topmost
// full-screen window with nothing in it, shown from WinMain. bench/start.sh measures Murkveil
// against it. With "/keep" it shows nothing and only keeps a hidden window open: Wine's desktop
// process ends a moment after the last window has gone, and a start that has to bring it back
// takes twice as long. With "/dialog" a small topmost dialog with a box, two buttons and a label
// stands over the full-screen window, active, as "Login" stands over the lock: Wine takes longer
// to hide a window that has another of its program's windows above it.
#include <windows.h>

namespace {

HWND g_screen = nullptr;

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY && window == g_screen) PostQuitMessage(0);
  return DefWindowProcA(window, msg, wParam, lParam);
}

void ShowDialogOver(HWND screen, HINSTANCE instance) {
  HWND dialog = CreateWindowExA(WS_EX_TOPMOST, "Floor", "Floor", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                300, 300, 320, 140, screen, nullptr, instance, nullptr);
  const auto child = [&](const char* className, const char* text, DWORD exStyle, int x, int y,
                         int width, int height) {
    CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE, x, y, width, height, dialog,
                    nullptr, instance, nullptr);
  };
  child("Static", "Password:", 0, 10, 14, 70, 20);
  child("Edit", "", WS_EX_CLIENTEDGE, 80, 10, 200, 22);
  child("Button", "OK", 0, 80, 44, 80, 24);
  child("Button", "Cancel", 0, 170, 44, 80, 24);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  const bool keep = arguments && lstrcmpA(arguments, "/keep") == 0;
  const bool dialog = arguments && lstrcmpA(arguments, "/dialog") == 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "Floor";
  RegisterClassA(&wc);
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  g_screen =
      CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, keep ? "Static" : "Floor", "", WS_POPUP, x,
                      y, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                      nullptr, nullptr, instance, nullptr);
  if (!keep) ShowWindow(g_screen, SW_SHOW);
  if (dialog) ShowDialogOver(g_screen, instance);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // bench/unlock.sh times this close against the lock's, whichever window has the key.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && !keep) {
      DestroyWindow(g_screen);
      continue;
    }
    DispatchMessageA(&msg);
  }
  return 0;
}
