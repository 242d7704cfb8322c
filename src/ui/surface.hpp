#pragma once
// The persistent drawing surface of a window: an off-screen image that lines, pictures and screen
// copies go into and that the window shows; it survives every repaint.
#include <windows.h>

#include <optional>

#include "base/handles_win.hpp"

namespace mv::ui {

class Surface {
 public:
  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();

  // A black image of the given size in pixels (the old content is dropped).
  bool Resize(int width, int height);
  HDC Dc() const { return dc_.Get(); }
  // Lets the image and its memory go: no device context until the next Resize. The background
  // picture stays named.
  void Free() { Release(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Drops every drawing: back to black with the background picture, if any, on it.
  void Clear();
  // The picture under the drawings, at its natural size from the top-left corner; a clear keeps
  // it. Null removes it. The surface does not own the bitmap.
  void SetBackground(HBITMAP picture);

  // Copies the part of the image under the paint rectangle to the window's device context;
  // black where there is no image.
  void Paint(HDC target, const RECT& area) const;

 private:
  void Release();
  void PaintBackground();

  // In this order: the selection is undone first, then the context goes, then the bitmap.
  base::GdiObject<HBITMAP> bitmap_;
  base::OwnedDc dc_;
  std::optional<base::Selection> selected_;
  HBITMAP background_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace mv::ui
