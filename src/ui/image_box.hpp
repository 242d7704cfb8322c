#pragma once
// An image control: an icon or cursor picture drawn over a picture box's content, at a twip
// rectangle of the box. It has no window of its own, so what lies under it shows through the
// picture's transparent parts.
#include <windows.h>

#include "ui/units.hpp"

namespace mv::ui {

class PictureBox;

class ImageBox {
 public:
  ImageBox() = default;
  ImageBox(const ImageBox&) = delete;
  ImageBox& operator=(const ImageBox&) = delete;
  ~ImageBox();

  // Visible; the picture is not owned (a shared resource).
  void Create(PictureBox& container, TwipRect twips, HICON picture);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

 private:
  friend class PictureBox;
  void Draw(HDC dc) const;

  PictureBox* container_ = nullptr;
  RECT bounds_{};
  HICON picture_ = nullptr;
  bool visible_ = false;
};

}  // namespace mv::ui
