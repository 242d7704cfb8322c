// The platform's floor for a start: the least a program can do to cover the screen, one topmost
// full-screen window with nothing in it, shown from WinMain. bench/start.sh measures Murkveil
// against it. With "/keep" it shows nothing and only keeps a hidden window open: Wine's desktop
// process ends a moment after the last window has gone, and a start that has to bring it back
// takes twice as long.
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  // bench/unlock.sh times this close against the lock's.
  if (msg == WM_KEYDOWN && wParam == VK_RETURN) DestroyWindow(window);
  return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  const bool keep = arguments && lstrcmpA(arguments, "/keep") == 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "Floor";
  RegisterClassA(&wc);
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, keep ? "Static" : "Floor", "", WS_POPUP, x,
                      y, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                      nullptr, nullptr, instance, nullptr);
  if (!keep) ShowWindow(window, SW_SHOW);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
