#pragma once
// What the system does with a window's pixels, asked of it with windows of the test's own, so a
// test is strict wherever the behaviour is there, whichever system it runs on.
#include <windows.h>

#include "coloured_window.hpp"

namespace mv::testfiles {

// Whether the system composes the screen from the windows' own images: a window that has not
// painted yet then shows an image of its own at once (black, on a composing Windows and on Wine
// 10), not the pixels that were under it (Wine 8 on X, whose windows have no background).
inline bool ScreenComposesWindows() {
  constexpr COLORREF kUnder = RGB(40, 200, 120);
  const RECT rect{40, 40, 240, 190};
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  const auto screenAtCentre = [&] {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, centre.x, centre.y);
    ReleaseDC(nullptr, screen);
    return colour;
  };
  const auto pumpFor = [](DWORD ms) {
    for (const DWORD from = GetTickCount(); GetTickCount() - from < ms; Sleep(10)) {
      ColouredWindow::Pump();
    }
  };
  ColouredWindow under(kUnder, rect);
  for (int i = 0; i < 200 && screenAtCentre() != kUnder; ++i) pumpFor(10);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;  // paints nothing: the class has no background
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MurkveilTestNothingDrawn";
  RegisterClassA(&wc);
  HWND blank = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                               wc.hInstance, nullptr);
  // Shown and left without a message: it gets no chance to paint.
  ShowWindow(blank, SW_SHOWNOACTIVATE);
  Sleep(150);
  const bool composes = screenAtCentre() != kUnder;
  DestroyWindow(blank);
  ColouredWindow::Pump();
  return composes;
}

}  // namespace mv::testfiles
