#pragma once
// Copies of what the screen shows, into a window's persistent drawing surface.
#include <windows.h>

#include "ui/surface.hpp"

namespace mv::winapi {

// Copies the screen under the window's outer rectangle, pixel for pixel, into the surface from its
// top-left corner, and has the window repaint. A window that covers the screen gets a copy of the
// whole screen, itself included if it is visible. False when nothing was copied; the surface then
// keeps what it had.
bool CaptureDesktopToForm(HWND window, ui::Surface& surface);

// Sizes the box to the whole display and copies the display into it, from its top-left corner.
// False when the copy failed: the box is then black (or, if it could not be sized, as it was).
bool CaptureScreenToPicture(ui::Surface& box);

}  // namespace mv::winapi
