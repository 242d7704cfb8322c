#pragma once
// A picture loaded from a file through the Windows Imaging Component: BMP, PNG, JPEG or GIF,
// whatever the file's name says. A missing, empty, truncated or non-picture file gives an empty
// Picture, never a crash.
#include <windows.h>

#include <string>

namespace mv::ui {

class Picture {
 public:
  Picture() = default;
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture();

  static Picture Load(const std::string& path);

  bool Empty() const { return bitmap_ == nullptr; }
  HBITMAP Bitmap() const { return bitmap_; }  // a 32-bit top-down DIB section, owned
  int Width() const { return width_; }        // pixels
  int Height() const { return height_; }

 private:
  HBITMAP bitmap_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace mv::ui
