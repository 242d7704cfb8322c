#pragma once
// The form of every picture and drawing surface here, with the handles that own them.
#include <windows.h>

#include "base/handles_win.hpp"

namespace mv::base {

// A 32-bit top-down DIB section, the form of every picture and drawing surface here; null when it
// cannot be made.
inline HBITMAP CreateTopDownDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace mv::base
