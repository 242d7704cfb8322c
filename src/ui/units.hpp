#pragma once
// Twips (1/1440 inch), the unit of every window and drawing coordinate, and the screen's extent.
#include <windows.h>

#include <optional>

namespace mv::ui {

// The display's twips per pixel, across and down (15 at 96 dots per inch).
double TwipsPerPixelX();
double TwipsPerPixelY();

// Twips to whole pixels, halves to even.
int PixelsX(double twips);
int PixelsY(double twips);

struct TwipRect {
  int left, top, width, height;
};

// The rectangle of every monitor together, in pixels. Tests may supply another layout.
RECT VirtualScreen();
void SetVirtualScreenForTesting(std::optional<RECT> rect);

}  // namespace mv::ui
