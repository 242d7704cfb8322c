/*
 * Keeps an off-screen 32-bit bitmap selected into a memory device context, from which Paint copies
 * to the window. Until Resize succeeds dc_ is null, and clearing or painting returns early. A
 * background set before that is remembered and gets painted by the Clear that ends Resize.
 */
#include "ui/surface.hpp"

namespace mv::ui {

Surface::~Surface() { Release(); }

void Surface::Release() {
  if (dc_) {
    // A bitmap cannot be deleted while it is selected into a context, so the original one goes
    // back in first.
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

bool Surface::Resize(int width, int height) {
  Release();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) return false;
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) {
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
    return false;
  }
  oldBitmap_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  Clear();
  return true;
}

void Surface::Clear() {
  if (!dc_) return;
  const RECT all{0, 0, width_, height_};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  PaintBackground();
}

void Surface::SetBackground(HBITMAP picture) {
  background_ = picture;
  PaintBackground();
}

void Surface::PaintBackground() {
  if (!dc_ || !background_) return;
  BITMAP info{};
  if (!GetObjectA(background_, sizeof info, &info)) return;
  HDC source = CreateCompatibleDC(dc_);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, background_);
  // A picture larger than the surface is cut off at its edges; a smaller one leaves the rest as it
  // was.
  BitBlt(dc_, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void Surface::Paint(HDC target, const RECT& area) const {
  if (!dc_) return;
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc_,
         area.left, area.top, SRCCOPY);
}

}  // namespace mv::ui
