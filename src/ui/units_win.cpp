#include "ui/units.hpp"

#include "base/handles_win.hpp"

#include "base/rounding.hpp"

namespace mv::ui {
namespace {

int ReadLogPixels(int index) {
  const base::ScreenDc screen;
  const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), index) : 0;
  return dpi > 0 ? dpi : 96;
}

// The system's dots per inch change only with a new logon, and every conversion asks: each read
// costs a device context, a round trip to the server under Wine.
int LogPixels(int index) {
  static const int x = ReadLogPixels(LOGPIXELSX), y = ReadLogPixels(LOGPIXELSY);
  return index == LOGPIXELSX ? x : y;
}

std::optional<RECT>& VirtualScreenOverride() {
  static std::optional<RECT> rect;
  return rect;
}

}  // namespace

double TwipsPerPixelX() { return 1440.0 / LogPixels(LOGPIXELSX); }
double TwipsPerPixelY() { return 1440.0 / LogPixels(LOGPIXELSY); }

std::int32_t TwipsFromPixels(int pixels, double twipsPerPixel) {
  return base::RoundToInt32(pixels * twipsPerPixel);
}

int PixelsFromTwips(double twips, double twipsPerPixel) {
  return base::RoundToInt32(twips / twipsPerPixel);
}

int PixelsX(double twips) { return PixelsFromTwips(twips, TwipsPerPixelX()); }
int PixelsY(double twips) { return PixelsFromTwips(twips, TwipsPerPixelY()); }

RECT VirtualScreen() {
  if (VirtualScreenOverride()) return *VirtualScreenOverride();
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
              y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ScopedVirtualScreen::ScopedVirtualScreen(RECT rect)
    : ScopedOverride(VirtualScreenOverride(), rect) {}

}  // namespace mv::ui
