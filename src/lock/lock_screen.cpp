#include "lock/lock_screen.hpp"

#include "ui/units.hpp"

namespace mv::lock {

ui::WindowParams LockScreen::Params() const {
  const RECT screen = ui::VirtualScreen();
  ui::WindowParams p;
  p.className = "MurkveilLockScreen";
  p.style = WS_POPUP;
  p.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  p.x = screen.left;
  p.y = screen.top;
  p.width = screen.right - screen.left;
  p.height = screen.bottom - screen.top;
  p.background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  return p;
}

}  // namespace mv::lock
