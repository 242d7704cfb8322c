#include "winapi/capture.hpp"

namespace mv::winapi {
namespace {

// The screen's device context, released with the guard.
class ScreenDc {
 public:
  ScreenDc() : desktop_(GetDesktopWindow()), dc_(GetWindowDC(desktop_)) {}
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() {
    if (dc_) ReleaseDC(desktop_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND desktop_;
  HDC dc_;
};

}  // namespace

bool CaptureDesktopToForm(HWND window, ui::Surface& surface) {
  RECT windowRect{}, desktopRect{};
  if (!window || !surface.Dc() || !GetWindowRect(window, &windowRect)) return false;
  ScreenDc screen;
  if (!screen.Get() || !GetWindowRect(GetDesktopWindow(), &desktopRect)) return false;
  // The desktop's device context counts from the desktop window's corner.
  if (!BitBlt(surface.Dc(), 0, 0, surface.Width(), surface.Height(), screen.Get(),
              windowRect.left - desktopRect.left, windowRect.top - desktopRect.top, SRCCOPY)) {
    return false;
  }
  InvalidateRect(window, nullptr, FALSE);
  return true;
}

bool CaptureScreenToPicture(ui::Surface& box) {
  RECT desktop{};
  if (!GetWindowRect(GetDesktopWindow(), &desktop)) return false;
  const int width = desktop.right - desktop.left;
  const int height = desktop.bottom - desktop.top;
  if (width <= 0 || height <= 0 || !box.Resize(width, height)) return false;
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!display) return false;
  const bool copied = BitBlt(box.Dc(), 0, 0, width, height, display, 0, 0, SRCCOPY) != 0;
  DeleteDC(display);
  return copied;
}

}  // namespace mv::winapi
