#pragma once
// A window of the test's own: a plain, visible top-level window in one colour. To the program
// under test it is a window of another program.
#include <windows.h>

#include <string>

namespace mv::testfiles {

class ColouredWindow {
 public:
  // `style` adds to a visible pop-up window.
  ColouredWindow(COLORREF colour, RECT rect, DWORD style = 0)
      : brush_(CreateSolidBrush(colour)),
        className_("MurkveilTestColour" + std::to_string(colour)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = brush_;  // one class per colour: a class keeps its first brush
    wc.lpszClassName = className_.c_str();
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, wc.lpszClassName, "colour", WS_POPUP | WS_VISIBLE | style,
                              rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                              nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(window_);
  }
  ColouredWindow(const ColouredWindow&) = delete;
  ColouredWindow& operator=(const ColouredWindow&) = delete;
  ~ColouredWindow() {
    Destroy();
    DeleteObject(brush_);
  }

  HWND Handle() const { return window_; }

  // Handles this thread's messages, so the window paints itself (and answers other programs).
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  void Destroy() {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    Pump();
  }

 private:
  HBRUSH brush_;
  std::string className_;
  HWND window_ = nullptr;
};

}  // namespace mv::testfiles
