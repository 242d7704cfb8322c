#pragma once
// The chosen style drawn small inside a window of another program, as the system's screen-saver
// settings show it in their little monitor: a child window over that window's client area. It
// locks nothing, takes no key and asks for no password; it goes when that window goes.
#include <string>

#include "styles/style_set.hpp"
#include "ui/surface.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::lock {

class PreviewWindow : public ui::Window {
 public:
  explicit PreviewWindow(HWND parent) : parent_(parent) {}

  // The frames of the vortex, and the look for the parent window.
  ui::Timer vortexTimer_{1, 1};
  ui::Timer parentTimer_{2, 250};

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnPaint(HDC dc, const RECT& area) override { surface_.Paint(dc, area); }
  void OnTimer(UINT_PTR id) override;
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawStyle();
  styles::Canvas Canvas() { return {Handle(), surface_, scale_, decoyPicture_}; }

  HWND parent_;
  ui::Surface surface_;
  ui::TwipScale scale_;
  std::string decoyPicture_;
  styles::StyleSet styles_;
};

}  // namespace mv::lock
