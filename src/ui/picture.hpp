#pragma once
// A picture loaded from a file through the Windows Imaging Component: BMP, PNG, JPEG or GIF,
// whatever the file's name says. A missing, empty, truncated or non-picture file gives an empty
// Picture, never a crash.
#include <windows.h>

#include <string>

#include "base/gdi_win.hpp"

namespace mv::ui {

class Picture {
 public:
  Picture() = default;
  Picture(Picture&&) noexcept = default;
  Picture& operator=(Picture&&) noexcept = default;

  static Picture Load(const std::string& path);

  bool Empty() const { return !bitmap_; }
  HBITMAP Bitmap() const { return bitmap_.Get(); }  // a 32-bit top-down DIB section, owned
  int Width() const { return width_; }              // pixels
  int Height() const { return height_; }

 private:
  base::GdiObject<HBITMAP> bitmap_;
  int width_ = 0, height_ = 0;
};

}  // namespace mv::ui
