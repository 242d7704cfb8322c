#include "lock/login.hpp"

#include "lock/lock_screen.hpp"
#include "ui/controls.hpp"

namespace mv::lock {
namespace {

constexpr int kInnerWidth = 3570, kInnerHeight = 1080;  // twips
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;

}  // namespace

ui::WindowParams Login::Params() const {
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight, kStyle, kExStyle);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  ui::WindowParams p;
  p.className = "MurkveilLogin";
  p.caption = "Login";
  p.style = kStyle;
  p.exStyle = kExStyle;
  p.width = outer.cx;
  p.height = outer.cy;
  p.x = work.left + (work.right - work.left - outer.cx) / 2;
  p.y = work.top + (work.bottom - work.top - outer.cy) / 2;
  // Owned by the lock screen: kept above it and out of the taskbar.
  p.owner = flow_.Screen().Handle();
  p.background = GetSysColorBrush(COLOR_BTNFACE);
  return p;
}

}  // namespace mv::lock
