#include "winapi/capture.hpp"

#include "base/gdi_win.hpp"

namespace mv::winapi {
bool CaptureDesktopToForm(HWND window, ui::Surface& surface) {
  RECT windowRect{}, desktopRect{};
  if (!window || !surface.Dc() || !GetWindowRect(window, &windowRect)) return false;
  base::WindowDc screen(GetDesktopWindow(), base::WindowDc::Area::WholeWindow);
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
  const base::OwnedDc display(CreateDC(L"DISPLAY", nullptr, nullptr, nullptr));
  return display && BitBlt(box.Dc(), 0, 0, width, height, display.Get(), 0, 0, SRCCOPY) != 0;
}

}  // namespace mv::winapi
