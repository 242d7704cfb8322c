#include "winapi/capture.hpp"

#include <algorithm>
#include <utility>

#include "base/diagnostic.hpp"
#include "base/gdi_win.hpp"
#include "base/system_library_win.hpp"

namespace mv::winapi {
namespace {

std::int64_t& StripBytes() {
  static std::int64_t bytes = kStripBytes;
  return bytes;
}

std::optional<bool>& ComposesOverride() {
  static std::optional<bool> composes;
  return composes;
}

StripCopy& Copier() {
  static StripCopy copy = [](HDC target, int top, int width, int rows, HDC screen, int x, int y) {
    return BitBlt(target, 0, top, width, rows, screen, x, y, SRCCOPY) != 0;
  };
  return copy;
}

// Copies width x height pixels from the screen at (x, y) into the target from its top-left corner,
// strip by strip; a strip that fails is made black. True when at least one strip was copied.
bool CopyInStrips(HDC target, int width, int height, HDC screen, int x, int y) {
  const std::int64_t rowBytes = std::int64_t{4} * std::max(width, 1);
  const int stripRows =
      static_cast<int>(std::clamp<std::int64_t>(StripBytes() / rowBytes, 1, std::max(height, 1)));
  bool copied = false;
  for (int top = 0; top < height; top += stripRows) {
    const int rows = std::min(stripRows, height - top);
    if (Copier()(target, top, width, rows, screen, x, y + top)) {
      copied = true;
    } else {
      const RECT strip{0, top, width, top + rows};
      FillRect(target, &strip, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  return copied;
}

bool DesktopSize(int& width, int& height) {
  RECT desktop{};
  if (!GetWindowRect(GetDesktopWindow(), &desktop)) return false;
  width = desktop.right - desktop.left;
  height = desktop.bottom - desktop.top;
  return width > 0 && height > 0;
}

}  // namespace

ScopedStripCopy::ScopedStripCopy(std::int64_t stripBytes, StripCopy copy)
    : bytes_(StripBytes(), stripBytes), copy_(Copier(), std::move(copy)) {}

ScopedComposition::ScopedComposition(bool composes) : composes_(ComposesOverride(), composes) {}

bool ScreenComposesWindows() {
  if (ComposesOverride()) return *ComposesOverride();
  // Asked at every lock in style 3, and composition can be switched while the program runs.
  static const auto enabled =
      base::SystemFunction<HRESULT(WINAPI*)(BOOL*)>(L"dwmapi.dll", "DwmIsCompositionEnabled");
  BOOL composes = FALSE;
  return enabled && SUCCEEDED(enabled(&composes)) && composes;
}

bool CaptureDesktopToForm(HWND window, ui::Surface& surface) {
  RECT windowRect{}, desktopRect{};
  if (!window || !surface.Dc() || !GetWindowRect(window, &windowRect)) return false;
  base::WindowDc screen(GetDesktopWindow(), base::WindowDc::Area::WholeWindow);
  if (!screen.Get() || !GetWindowRect(GetDesktopWindow(), &desktopRect)) return false;
  // The desktop's device context counts from the desktop window's corner.
  if (!CopyInStrips(surface.Dc(), surface.Width(), surface.Height(), screen.Get(),
                    windowRect.left - desktopRect.left, windowRect.top - desktopRect.top)) {
    base::LogFailure("screen capture: no strip of the desktop could be copied");  // shows black
    return false;
  }
  InvalidateRect(window, nullptr, FALSE);
  return true;
}

bool CaptureScreenToPicture(ui::Surface& box) {
  int width = 0, height = 0;
  return DesktopSize(width, height) && box.Resize(width, height) && CaptureScreenCorner(box);
}

bool CaptureScreenCorner(ui::Surface& box) {
  int width = 0, height = 0;
  if (!box.Dc() || !DesktopSize(width, height)) return false;
  width = std::min(box.Width(), width);
  height = std::min(box.Height(), height);
  const base::OwnedDc display(CreateDC(L"DISPLAY", nullptr, nullptr, nullptr));
  return display && CopyInStrips(box.Dc(), width, height, display.Get(), 0, 0);
}

}  // namespace mv::winapi
