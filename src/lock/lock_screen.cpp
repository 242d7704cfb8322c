#include "lock/lock_screen.hpp"

#include "lock/login.hpp"
#include "store/number.hpp"
#include "store/password_file.hpp"
#include "ui/units.hpp"
#include "winapi/system_lock.hpp"
#include "winapi/task_log.hpp"

namespace mv::lock {

void ApplyCursorAction(store::CursorAction action) {
  switch (action) {
    case store::CursorAction::Hide:
      ShowCursor(FALSE);
      break;
    case store::CursorAction::Show:
      ShowCursor(TRUE);
      break;
    case store::CursorAction::Nothing:
      break;
  }
}

ui::WindowParams LockScreen::Params() const {
  const RECT screen = ui::VirtualScreen();
  ui::WindowParams p;
  p.className = "MurkveilLockScreen";
  p.style = WS_POPUP;
  p.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;  // no entry in the taskbar
  p.x = screen.left;
  p.y = screen.top;
  p.width = screen.right - screen.left;
  p.height = screen.bottom - screen.top;
  p.background = nullptr;  // the surface paints every pixel
  return p;
}

void LockScreen::OnOpen() {
  RECT client{};
  GetClientRect(Handle(), &client);
  surface_.Resize(client.right, client.bottom);
}

void LockScreen::AlwaysOnTop(ui::Window& FrmID, bool& OnTop) {
  FrmID.Open();
  OnTop = FrmID.IsOpen() &&
          SetWindowPos(FrmID.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) != 0;
}

void LockScreen::ClearSurface() {
  surface_.Clear();
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

// The activation sequence: every step that fails is skipped.
void LockScreen::OnActivate() {
  store::EnsurePasswordFileExists();

  bool onTop = true;
  AlwaysOnTop(*this, onTop);

  cmdGet_Value("SysLock");
  if (store::SysLockOnActivation(IniValue) == store::SysLockAction::LockOn) {
    winapi::SetSystemKeys(false);
    winapi::EnableTaskbar(false);
  }

  cmdGet_Value("TaskLog");
  switch (store::TaskLogOnActivation(IniValue)) {
    case store::TaskLogAction::TimerOff:
      tmrTask.SetEnabled(Handle(), false);
      break;
    case store::TaskLogAction::LogAndTimerOn:
      winapi::LogTasks();
      tmrTask.SetEnabled(Handle(), true);
      break;
    case store::TaskLogAction::Nothing:
      break;
  }

  cmdGet_Value("Cursor");
  ApplyCursorAction(store::CursorOnActivation(IniValue));

  cmdGet_Value("Style");
  DrawStyle(store::StyleOnActivation(IniValue));
}

void LockScreen::DrawStyle(store::StyleAction style) {
  switch (style) {
    case store::StyleAction::Vortex:
      tmrScrnSvr.SetEnabled(Handle(), true);
      break;
    case store::StyleAction::DecoyPicture:
    case store::StyleAction::ScreenCapture:
    case store::StyleAction::TiledPicture:
    case store::StyleAction::Nothing:
      break;
  }
}

// A key that produces a character brings up the unlock dialog; the key itself is not typed.
void LockScreen::Form_KeyPress() {
  ShowCursor(TRUE);
  Login& login = flow_.Dialog();
  bool onTop = true;
  AlwaysOnTop(login, onTop);
  if (!login.IsOpen()) return;
  SetWindowTextA(login.txtPassword(), "");
  login.Show();
  SetFocus(login.txtPassword());
}

void LockScreen::Form_MouseMove(int xPixels, int yPixels) {
  const auto x = static_cast<int>(store::RoundHalfEven(xPixels * ui::TwipsPerPixelX()));
  const auto y = static_cast<int>(store::RoundHalfEven(yPixels * ui::TwipsPerPixelY()));
  (void)x;
  (void)y;
}

void LockScreen::tmrScrnSvr_Timer() {}

void LockScreen::tmrTask_Timer() { winapi::LogTasks(); }

void LockScreen::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  surface_.Paint(dc, ps.rcPaint);
  EndPaint(Handle(), &ps);
}

std::optional<LRESULT> LockScreen::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CHAR:
      Form_KeyPress();
      return 0;
    case WM_MOUSEMOVE:
      Form_MouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_TIMER:
      if (wParam == tmrScrnSvr.Id()) tmrScrnSvr_Timer();
      if (wParam == tmrTask.Id()) tmrTask_Timer();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      tmrScrnSvr.Forget();
      tmrTask.Forget();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace mv::lock
