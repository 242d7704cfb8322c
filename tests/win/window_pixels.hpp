#pragma once
// The pixels the tests judge: those of a drawing surface, read from its bitmap, and those a window
// shows, read back from its device context.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/gdi_win.hpp"
#include "ui/surface.hpp"

namespace mv::testing {

// The pixels of a drawing surface, read from its bitmap.
class Pixels {
 public:
  explicit Pixels(const ui::Surface& surface) : width_(surface.Width()), height_(surface.Height()) {
    DIBSECTION dib{};
    HGDIOBJ bitmap = GetCurrentObject(surface.Dc(), OBJ_BITMAP);
    if (bitmap && GetObjectA(bitmap, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBits) {
      GdiFlush();
      const auto* bits = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);
      bits_.assign(bits, bits + static_cast<std::size_t>(width_) * height_);
    }
  }
  bool Ok() const { return !bits_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF At(int x, int y) const {
    const std::uint32_t bgr = bits_[static_cast<std::size_t>(y) * width_ + x];
    return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
  }

 private:
  int width_, height_;
  std::vector<std::uint32_t> bits_;
};

// What the window itself shows, read back from its device context.
class WindowPixels {
 public:
  explicit WindowPixels(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    surface_.Resize(client.right, client.bottom);
    const base::WindowDc dc(window);
    BitBlt(surface_.Dc(), 0, 0, client.right, client.bottom, dc.Get(), 0, 0, SRCCOPY);
    pixels_.emplace(surface_);
  }
  bool Ok() const { return pixels_->Ok(); }
  COLORREF At(int x, int y) const { return pixels_->At(x, y); }

 private:
  ui::Surface surface_;
  std::optional<Pixels> pixels_;
};

inline std::string Text(COLORREF c) {
  return "RGB(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
         std::to_string(GetBValue(c)) + ")";
}

// The first pixel of the area whose colour differs from what `expected` says, or "" when every one
// matches; of any picture that tells a pixel's colour with At(x, y).
template <class Image>
std::string FirstMismatchIn(const Image& image, const RECT& area,
                            const std::function<COLORREF(int, int)>& expected) {
  if (!image.Ok()) return "no pixels";
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (image.At(x, y) != expected(x, y)) {
        return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + Text(image.At(x, y)) +
               ", not " + Text(expected(x, y));
      }
    }
  }
  return "";
}

inline std::string FirstMismatch(const Pixels& pixels,
                                 const std::function<COLORREF(int, int)>& expected) {
  return FirstMismatchIn(pixels, {0, 0, pixels.Width(), pixels.Height()}, expected);
}

}  // namespace mv::testing
