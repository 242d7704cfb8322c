/*
 * Keeps a picture's place and visibility and leaves the painting to its box: a change here
 * invalidates the bounds, and the box's next paint calls Draw.
 */
#include "ui/image_box.hpp"

#include "ui/picture_box.hpp"

namespace mv::ui {

ImageBox::~ImageBox() {
  if (container_) container_->Detach(this);
}

void ImageBox::Create(PictureBox& container, TwipRect twips, HICON picture) {
  // An image belongs to one box at a time; left in the old list, it would be drawn by both.
  if (container_ && container_ != &container) container_->Detach(this);
  container_ = &container;
  container.Attach(this);
  const int left = PixelsX(twips.left), top = PixelsY(twips.top);
  bounds_ = RECT{left, top, left + PixelsX(twips.width), top + PixelsY(twips.height)};
  picture_ = picture;
  visible_ = true;
  if (HWND box = container.Handle()) InvalidateRect(box, &bounds_, FALSE);
}

void ImageBox::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (container_) {
    // Hiding needs this too: the box repaints its surface over the icon.
    if (HWND box = container_->Handle()) InvalidateRect(box, &bounds_, FALSE);
  }
}

void ImageBox::Draw(HDC dc) const {
  if (!visible_ || !picture_) return;
  DrawIconEx(dc, bounds_.left, bounds_.top, picture_, bounds_.right - bounds_.left,
             bounds_.bottom - bounds_.top, 0, nullptr, DI_NORMAL);
}

}  // namespace mv::ui
