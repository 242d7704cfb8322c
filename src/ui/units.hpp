#pragma once
// Twips (1/1440 inch), the unit of every window and drawing coordinate, and the screen's extent.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "base/scoped_override.hpp"

namespace mv::ui {

// The display's twips per pixel, across and down (15 at 96 dots per inch).
double TwipsPerPixelX();
double TwipsPerPixelY();

// The display's twips per pixel, across and down.
struct TwipScale {
  double x = 15.0;
  double y = 15.0;
};

// Pixels to whole twips and back at a given factor, halves to even.
std::int32_t TwipsFromPixels(int pixels, double twipsPerPixel);
int PixelsFromTwips(double twips, double twipsPerPixel);

// Twips to whole pixels on this display, halves to even.
int PixelsX(double twips);
int PixelsY(double twips);

struct TwipRect {
  int left, top, width, height;
};

// The rectangle of every monitor together, in pixels.
RECT VirtualScreen();
// In-process tests supply another layout of monitors for as long as this lives.
class ScopedVirtualScreen : base::ScopedOverride<std::optional<RECT>> {
 public:
  explicit ScopedVirtualScreen(RECT rect);
};

}  // namespace mv::ui
