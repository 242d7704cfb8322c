/*
 * Runs a window whose content lives in an off-screen surface, with a picture under the drawings
 * and image controls over them. Create stores the object's pointer in the window's user data, and
 * Proc finds the object again through it. A new picture goes into the surface first, then Refresh
 * invalidates the window and the next WM_PAINT copies the result. The surface only borrows the
 * bitmap that picture_ owns, so the two must change together.
 */
#include "ui/picture_box.hpp"

#include <algorithm>

#include "base/gdi_win.hpp"
#include "ui/image_box.hpp"
#include "ui/window.hpp"

namespace mv::ui {
namespace {

constexpr wchar_t kClassName[] = L"MurkveilPictureBox";

}  // namespace

PictureBox::~PictureBox() {
  // An image may outlive the box; with container_ null its destructor does not call Detach on a
  // box that is gone.
  for (ImageBox* image : images_) image->container_ = nullptr;
  // Messages that still reach the window find no object and go to DefWindowProc.
  if (HWND hwnd = Handle()) SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
}

void PictureBox::Create(HWND container, TwipRect twips, int id) {
  if (!RegisterClassOnce(kClassName, Proc)) return;
  HWND hwnd =
      CreateIn(container, kClassName, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN, twips, id);
  if (!hwnd) return;
  SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The background is dropped before the picture that owns its bitmap, and before Resize, which
  // would paint it.
  surface_.SetBackground(nullptr);
  picture_ = Picture();
  pointer_ = nullptr;
  surface_.Resize(PixelsX(twips.width), PixelsY(twips.height));
}

void PictureBox::SetSize(int widthTwips, int heightTwips) {
  if (HWND hwnd = Handle()) {
    SetWindowPos(hwnd, nullptr, 0, 0, PixelsX(widthTwips), PixelsY(heightTwips),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool PictureBox::SetPicture(Picture picture) {
  if (picture.Empty()) return false;
  picture_ = std::move(picture);
  surface_.SetBackground(picture_.Bitmap());
  surface_.Clear();  // drops the old picture where the new one does not reach
  Refresh();
  return true;
}

void PictureBox::ClearPicture() {
  surface_.SetBackground(nullptr);
  picture_ = Picture();
  surface_.Clear();
  Refresh();
}

void PictureBox::Refresh() {
  if (HWND hwnd = Handle()) InvalidateRect(hwnd, nullptr, FALSE);
}

void PictureBox::Attach(ImageBox* image) {
  // Calling ImageBox::Create again for the same box keeps one entry and its place in the drawing
  // order.
  if (std::find(images_.begin(), images_.end(), image) == images_.end()) images_.push_back(image);
}

void PictureBox::Detach(ImageBox* image) {
  images_.erase(std::remove(images_.begin(), images_.end(), image), images_.end());
}

void PictureBox::Paint() {
  const base::PaintDc paint(Handle());
  surface_.Paint(paint.Get(), paint.Area());
  for (const ImageBox* image : images_) image->Draw(paint.Get());
}

LRESULT CALLBACK PictureBox::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PictureBox*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self) {
    switch (msg) {
      case WM_PAINT:
        self->Paint();
        return 0;
      case WM_ERASEBKGND:
        // Nonzero tells Windows the erasing is done; a separate background fill before Paint would
        // flicker.
        return 1;
      case WM_SETCURSOR:
        if (self->pointer_ && LOWORD(lParam) == HTCLIENT) {
          SetCursor(self->pointer_);
          return TRUE;
        }
        break;
      case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
      case WM_NCDESTROY:
        // A box that is gone shows nothing: its image and picture, often screen-sized, go too.
        self->surface_.SetBackground(nullptr);
        self->surface_.Free();
        self->picture_ = Picture();
        break;
      default:
        break;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace mv::ui
