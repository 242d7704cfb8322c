#pragma once
// The chosen style drawn small inside a window of another program, as the system's screen-saver
// settings show it in their little monitor: a child window over that window's client area. It
// locks nothing, takes no key and asks for no password; it goes when that window goes.
#include "store/settings.hpp"
#include "styles/styles.hpp"
#include "ui/surface.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::lock {

class PreviewWindow : public ui::Window {
 public:
  explicit PreviewWindow(HWND parent) : parent_(parent) {}

  // The frames of the vortex, and the look for the parent window.
  ui::Timer vortexTimer{1, 1};
  ui::Timer parentTimer{2, 250};

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnPaint(HDC dc, const RECT& area) override { surface_.Paint(dc, area); }
  void OnTimer(UINT_PTR id) override;
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawStyle();
  // A picture that stands for the whole screen, shrunk or stretched onto the whole preview.
  void DrawScaled(HDC source, int width, int height);

  HWND parent_;
  ui::Surface surface_;
  ui::TwipScale scale_;
  styles::VortexGeometry geometry_{};
  styles::VortexPainter vortex_;
};

}  // namespace mv::lock
