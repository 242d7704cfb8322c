#include "lock/lock_screen.hpp"

#include <utility>

#include "base/diagnostic.hpp"
#include "lock/login.hpp"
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
  p.className = kLockScreenClass;
  p.style = WS_POPUP;
  p.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;  // no entry in the taskbar
  p.x = screen.left;
  p.y = screen.top;
  p.width = screen.right - screen.left;
  p.height = screen.bottom - screen.top;
  p.background = nullptr;  // the surface paints every pixel
  p.owner = keeper_.OwnerWindow();
  return p;
}

store::StoredPasswordCheck LockScreen::TakePassword() {
  passwordTaken_ = true;
  return password_.Take();
}

store::StoredPasswordCheck LockScreen::AdoptPassword(std::optional<std::string> scrambled) {
  passwordTaken_ = true;
  return password_.Adopt(std::move(scrambled));
}

void LockScreen::OnOpen() {
  // Opened some other way than by the lock's start, which tells the user: the log says why.
  if (!passwordTaken_ && TakePassword() != store::StoredPasswordCheck::Usable)
    base::LogFailure("lock screen: the stored password cannot be used");
  keeper_.Reset();
  decoyPicture_ = styles::DecoyFileFor(Handle()).name;
  Layout();
}

void LockScreen::Layout() {
  RECT client{};
  GetClientRect(Handle(), &client);
  // A surface that cannot be made (a screen too large for this process) leaves the window
  // painting black: the lock still covers everything.
  surface_.Resize(client.right, client.bottom);
  scale_ = {ui::TwipsPerPixelX(), ui::TwipsPerPixelY()};
  styles_.Vortex().Fit(Canvas());
}

void LockScreen::ClearSurface() {
  surface_.Clear();
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

// The activation sequence: every step that fails is skipped.
void LockScreen::OnActivate() {
  store::EnsurePasswordFileExists();

  // Not at the top yet: the keeper puts the lock back in its place at once.
  if (!AlwaysOnTop(*this)) {
    base::LogFailure("lock screen: putting it at the top");
    keeper_.RequestReassert();
  }

  if (store::SysLockOnActivation(store::ReadSetting(store::kSysLock)) ==
      store::SysLockAction::LockOn) {
    winapi::BlockSystemKeys();
    winapi::EnableTaskbar(false);
  }

  switch (store::TaskLogOnActivation(store::ReadSetting(store::kTaskLog))) {
    case store::TaskLogAction::TimerOff:
      taskLogTimer_.SetEnabled(Handle(), false);
      break;
    case store::TaskLogAction::LogAndTimerOn:
      winapi::LogTasks();
      // The minute starts again from this entry, also when the timer was running already.
      taskLogTimer_.Restart(Handle(), kTaskLogIntervalMs);
      break;
    case store::TaskLogAction::Nothing:
      break;
  }

  ApplyCursorAction(store::CursorOnActivation(store::ReadSetting(store::kCursor)));

  DrawStyle();
}

void LockScreen::DrawStyle() {
  const styles::Canvas canvas = Canvas();
  styles::Style* style = styles_.Chosen();
  styles_.LeaveAllBut(style, canvas);
  if (!style) return;
  style->DrawOnLock(canvas);
  if (style->Moves()) vortexTimer_.SetEnabled(Handle(), true);
}

bool LockScreen::OnClosing() {
  keeper_.Release();
  return true;
}

bool LockScreen::AllowsSysCommand(WPARAM command) const {
  // A bare Alt would put the window in menu mode, where the next keys go to no menu at all.
  return !ChangesPlace(command) && command != SC_KEYMENU;
}

void LockScreen::OnDisplayChange() {
  keeper_.Reassert();
  Layout();
  DrawStyle();
  InvalidateRect(Handle(), nullptr, FALSE);
}

void LockScreen::ShowUnlockDialog() {
  ShowCursor(TRUE);
  Login& login = flow_.Dialog();
  if (!AlwaysOnTop(login)) {
    base::LogFailure("lock screen: opening \"Login\" at the top");
    if (!login.IsOpen()) return;
  }
  login.passwordBox_.Wipe();
  login.Show();
  // Whatever another program did to the dialog's controls, the owner's key brings one that works.
  if (login.ControlsTampered()) login.KeepPlace();
  SetFocus(login.passwordBox_.Handle());
}

// Whatever the style, so that the vortex always starts around the latest pointer position.
void LockScreen::SteerVortex(int xPixels, int yPixels) {
  styles_.Vortex().Steer(ui::TwipsFromPixels(xPixels, scale_.x),
                         ui::TwipsFromPixels(yPixels, scale_.y));
}

void LockScreen::DrawVortexFrame() { styles_.Vortex().Frame(Canvas()); }

void LockScreen::OnTimer(UINT_PTR id) {
  if (id == vortexTimer_.Id()) DrawVortexFrame();
  if (id == taskLogTimer_.Id()) winapi::LogTasks();
  keeper_.OnTimer(id);
}

std::optional<LRESULT> LockScreen::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SHOWWINDOW:
      // Runs while the window is about to appear, so a copy of the screen cannot contain it.
      if (wParam && !IsWindowVisible(Handle())) {
        appearing_ = styles_.Chosen();
        if (appearing_) appearing_->BeforeShowing(Canvas());
      }
      return keeper_.OnMessage(msg, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
      // The window is on the screen now and has drawn nothing yet.
      if ((reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) && appearing_) {
        std::exchange(appearing_, nullptr)->AfterShowing(Canvas());
      }
      return keeper_.OnMessage(msg, wParam, lParam);
    case WM_DESTROY:
      passwordTaken_ = false;  // the next lock reads it again
      keeper_.OnMessage(msg, wParam, lParam);
      vortexTimer_.Forget();
      taskLogTimer_.Forget();
      return 0;
    default:
      return keeper_.OnMessage(msg, wParam, lParam);
  }
}

}  // namespace mv::lock
