#include "lock/lock_screen.hpp"

#include <utility>

#include "lock/login.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "ui/units.hpp"
#include "winapi/capture.hpp"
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
  scale_ = {ui::TwipsPerPixelX(), ui::TwipsPerPixelY()};
  // The window never changes its size, so neither the pointer moves nor the frames ask again.
  RECT outer{};
  GetWindowRect(Handle(), &outer);
  geometry_ = {ui::TwipsFromPixels(outer.right - outer.left, scale_.X),
               ui::TwipsFromPixels(outer.bottom - outer.top, scale_.Y),
               ui::TwipsFromPixels(client.right, scale_.X),
               ui::TwipsFromPixels(client.bottom, scale_.Y)};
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

// A style that cannot be drawn leaves the window as it was: locked, black or showing what it had.
void LockScreen::DrawStyle(store::StyleAction style) {
  switch (style) {
    case store::StyleAction::DecoyPicture:
      ShowDecoyPicture();
      break;
    case store::StyleAction::ScreenCapture:
      ShowScreenCapture();
      break;
    case store::StyleAction::TiledPicture:
      TilePicture();
      break;
    case store::StyleAction::Vortex:
      styles::InitVortex();
      tmrScrnSvr.SetEnabled(Handle(), true);
      break;
    case store::StyleAction::Nothing:
      break;
  }
}

// Style 1: the picture lies under whatever is drawn later and survives a clear.
void LockScreen::ShowDecoyPicture() {
  if (styles::DecoyPictureName().empty()) return;
  ui::Picture picture = ui::Picture::Load(store::ProgramFile(styles::DecoyPictureName()));
  if (picture.Empty()) return;
  surface_.SetBackground(picture.Bitmap());
  decoy_ = std::move(picture);  // the previous picture is no longer under the surface
  InvalidateRect(Handle(), nullptr, FALSE);
}

// Style 3. Every activation takes a new copy, but what the screen shows at an activation is this
// window itself: it has just put itself above every other window. What a user expects to find
// again, after a cancelled unlock too, is the desktop as it was before the lock; so the copy is
// taken from the one made just before the window first appeared, never from the lock window. Only
// when there is none (the style was another one then) is the screen copied as it is.
void LockScreen::ShowScreenCapture() {
  if (!haveDesktopCopy_) {
    winapi::CaptureDesktopToForm(Handle(), surface_);
    return;
  }
  if (BitBlt(surface_.Dc(), 0, 0, surface_.Width(), surface_.Height(), desktopCopy_.Dc(), 0, 0,
             SRCCOPY)) {
    InvalidateRect(Handle(), nullptr, FALSE);
  }
}

// Runs while the window is about to appear, so the copy cannot contain it.
void LockScreen::KeepDesktopBeforeShowing() {
  cmdGet_Value("Style");
  if (store::StyleOnActivation(IniValue) != store::StyleAction::ScreenCapture) return;
  haveDesktopCopy_ = desktopCopy_.Resize(surface_.Width(), surface_.Height()) &&
                     winapi::CaptureDesktopToForm(Handle(), desktopCopy_);
}

void LockScreen::TilePicture() {
  cmdGet_Value("Tile");
  ui::Picture picture = ui::Picture::Load(store::ProgramFile(IniValue));
  if (picture.Empty()) return;
  Image1 = std::move(picture);
  styles::PaintTiles(Image1, surface_, scale_);
  InvalidateRect(Handle(), nullptr, FALSE);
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

// Whatever the style, so that the vortex always starts around the latest pointer position.
void LockScreen::Form_MouseMove(int xPixels, int yPixels) {
  styles::SetVortexCentre(ui::TwipsFromPixels(xPixels, scale_.X),
                          ui::TwipsFromPixels(yPixels, scale_.Y), geometry_);
}

void LockScreen::tmrScrnSvr_Timer() {
  styles::VortexFrame(geometry_.AreaWidth, geometry_.AreaHeight,
                      [this](const styles::VortexLine& line) {
                        drawn_.Add(canvas_.Draw(line, surface_, scale_));
                      });
  drawn_.Show(Handle(), surface_);
}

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
    case WM_SHOWWINDOW:
      if (wParam && !IsWindowVisible(Handle())) KeepDesktopBeforeShowing();
      return std::nullopt;
    case WM_DESTROY:
      tmrScrnSvr.Forget();
      tmrTask.Forget();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace mv::lock
