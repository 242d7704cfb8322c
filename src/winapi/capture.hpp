#pragma once
// Copies of what the screen shows, into a window's persistent drawing surface.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/scoped_override.hpp"
#include "ui/surface.hpp"

namespace mv::winapi {

// Copies the screen under the window's outer rectangle, pixel for pixel, into the surface from its
// top-left corner, and has the window repaint. A window that covers the screen gets a copy of the
// whole screen, itself included if it is visible. The copy is taken in strips: a strip that cannot
// be had is black. False when no strip was copied (the surface is then black where it was to
// take the copy) or when there was nothing to copy from (the surface keeps what it had).
bool CaptureDesktopToForm(HWND window, ui::Surface& surface);

// Whether the system composes the screen from the windows' own images (a window's image is on the
// screen as soon as it is shown, before it draws). False where that cannot be told.
bool ScreenComposesWindows();

// Tests have the system say it composes the screen, or not, while this lives.
class ScopedComposition {
 public:
  explicit ScopedComposition(bool composes);

 private:
  base::ScopedOverride<std::optional<bool>> composes_;
};

// Sizes the box to the whole display and copies the display into it, from its top-left corner.
// False when the copy failed: the box is then black (or, if it could not be sized, as it was).
bool CaptureScreenToPicture(ui::Surface& box);

// Copies the display's top-left corner, as much of it as the box holds, into the box; the rest
// stays as it was. False when nothing was copied.
bool CaptureScreenCorner(ui::Surface& box);

// Under Wine the X library fetches a copy of the screen as one block, and a process that cannot
// have the block ends there: on a huge virtual screen a whole copy at once would end the lock. So
// a copy is taken in strips of whole rows, at most this many bytes of 32-bit pixels each. Small
// strips are also the fast ones: the C library under Wine hands a block this small back from its
// heap strip after strip, while a larger one is mapped afresh each time and its first touch costs
// as much as the copy (3840x2160: 40-50 ms a copy against 80-90 ms in strips of 8 MiB).
inline constexpr std::int64_t kStripBytes = std::int64_t{320} << 10;

// Copies `rows` rows of `width` pixels from the screen's device context at (x, y) into the
// target's at (0, top); false when the copy failed.
using StripCopy =
    std::function<bool(HDC target, int top, int width, int rows, HDC screen, int x, int y)>;

// Tests take the copies in strips of another size, through another copier, while this lives.
class ScopedStripCopy {
 public:
  ScopedStripCopy(std::int64_t stripBytes, StripCopy copy);

 private:
  base::ScopedOverride<std::int64_t> bytes_;
  base::ScopedOverride<StripCopy> copy_;
};

}  // namespace mv::winapi
