#pragma once
// How the tests compare what the screen shows, and a window of their own to put on it.
#include <windows.h>

#include <functional>
#include <string>

#include "coloured_window.hpp"
#include "driver.hpp"

namespace mv::e2e {

inline std::string Text(COLORREF c) {
  return "RGB(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
         std::to_string(GetBValue(c)) + ")";
}

// The first screen point whose colour is not the expected one, or "" when all are.
inline std::string FirstMismatch(const ScreenShot& shot, const RECT& area,
                                 const std::function<COLORREF(int x, int y)>& expected) {
  if (!shot.Ok()) return "no screenshot";
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF seen = shot.At({x, y});
      if (seen != expected(x, y)) {
        return "(" + std::to_string(x) + "," + std::to_string(y) + ") shows " + Text(seen) +
               ", not " + Text(expected(x, y));
      }
    }
  }
  return "";
}

using testfiles::ColouredWindow;

}  // namespace mv::e2e
