#pragma once
// A picture box: a black box that keeps what is drawn on it (a persistent drawing surface) and
// repaints it by itself, with a picture under the drawings and image controls over them.
#include <windows.h>

#include <vector>

#include "ui/control.hpp"
#include "ui/picture.hpp"
#include "ui/surface.hpp"

namespace mv::ui {

class ImageBox;

class PictureBox : public Control {
 public:
  PictureBox() = default;
  ~PictureBox() override;

  void Create(HWND container, TwipRect twips, int id);

  // The box shows this surface from its top-left corner; what lies beyond it shows black.
  Surface& DrawingSurface() { return surface_; }
  const Surface& DrawingSurface() const { return surface_; }
  // Sizes the box; the surface and what it holds stay as they are.
  void SetSize(int widthTwips, int heightTwips);

  // Shows the picture at its natural size from the top-left corner, cut off at the box's edges.
  // An empty picture (a file that did not load) changes nothing: false then.
  bool SetPicture(Picture picture);
  void ClearPicture();
  bool HasPicture() const { return !picture_.Empty(); }

  // The box's own mouse pointer, shown while the mouse is over it; null for the usual arrow.
  void SetMousePointer(HCURSOR pointer) { pointer_ = pointer; }

  // Repaints the box from its surface.
  void Refresh();

 private:
  friend class ImageBox;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();
  void Attach(ImageBox* image);
  void Detach(ImageBox* image);

  Surface surface_;
  Picture picture_;
  HCURSOR pointer_ = nullptr;
  std::vector<ImageBox*> images_;  // in the order they are drawn
};

}  // namespace mv::ui
