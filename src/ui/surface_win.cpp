#include "ui/surface.hpp"

#include "base/gdi_win.hpp"

#include <utility>

namespace mv::ui {

Surface::~Surface() { Release(); }

// The bitmap comes out of the device context before either goes.
void Surface::Release() {
  selected_.reset();
  dc_.Reset();
  bitmap_.Reset();
  width_ = height_ = 0;
}

bool Surface::Resize(int width, int height) {
  Release();
  void* bits = nullptr;
  base::GdiObject<HBITMAP> bitmap(base::CreateTopDownDib(width, height, &bits));
  base::MemoryDc dc(nullptr);
  if (!bitmap || !dc) return false;
  bitmap_ = std::move(bitmap);
  dc_ = std::move(dc);
  selected_.emplace(dc_.Get(), bitmap_.Get());
  width_ = width;
  height_ = height;
  // A new DIB section is zeroed, which is black: filling it again cost 29 ms at 3840x2160.
  PaintBackground();
  return true;
}

void Surface::Clear() {
  if (!dc_) return;
  const RECT all{0, 0, width_, height_};
  FillRect(dc_.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  PaintBackground();
}

void Surface::SetBackground(HBITMAP picture) {
  background_ = picture;
  PaintBackground();
}

void Surface::PaintBackground() {
  if (!dc_ || !background_) return;
  BITMAP info{};
  if (!GetObject(background_, sizeof info, &info)) return;
  base::MemoryDc source(dc_.Get());
  base::Selection picture(source.Get(), background_);
  if (picture.Ok())
    BitBlt(dc_.Get(), 0, 0, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

// What lies outside the image (all of it, when the image could not be made) is painted black:
// the window never shows what was behind it.
void Surface::Paint(HDC target, const RECT& area) const {
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT image{0, 0, width_, height_};
  RECT inside{};
  if (!dc_ || !IntersectRect(&inside, &area, &image)) {
    FillRect(target, &area, black);
    return;
  }
  BitBlt(target, inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top,
         dc_.Get(), inside.left, inside.top, SRCCOPY);
  const RECT right{inside.right, area.top, area.right, area.bottom};
  const RECT below{area.left, inside.bottom, inside.right, area.bottom};
  if (right.left < right.right) FillRect(target, &right, black);
  if (below.top < below.bottom) FillRect(target, &below, black);
}

}  // namespace mv::ui
