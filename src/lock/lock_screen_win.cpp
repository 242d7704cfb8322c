#include "lock/lock_screen.hpp"

#include <utility>

#include "base/diagnostic.hpp"
#include "base/exit_codes.hpp"
#include "base/handles_win.hpp"
#include "lock/login.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "ui/private_messages.hpp"
#include "ui/units.hpp"
#include "winapi/capture.hpp"
#include "winapi/system_lock.hpp"
#include "winapi/task_log.hpp"

namespace mv::lock {
namespace {

// Makes a window of this thread the foreground window. Windows hands the foreground to a
// background process only when it is joined for a moment to the input of the thread that has it.
void TakeForeground(HWND window) {
  if (SetForegroundWindow(window) && GetForegroundWindow() == window) {
    SetActiveWindow(window);
    return;
  }
  const HWND current = GetForegroundWindow();
  const DWORD self = GetCurrentThreadId();
  const DWORD other = current ? GetWindowThreadProcessId(current, nullptr) : 0;
  const bool attached = other && other != self && AttachThreadInput(self, other, TRUE);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  if (attached) AttachThreadInput(self, other, FALSE);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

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
  p.className = L"MurkveilLockScreen";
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
  guarding_ = releasing_ = reassertPosted_ = false;
  Layout();
}

void LockScreen::Layout() {
  RECT client{};
  GetClientRect(Handle(), &client);
  // A surface that cannot be made (a screen too large for this process) leaves the window
  // painting black: the lock still covers everything.
  surface_.Resize(client.right, client.bottom);
  scale_ = {ui::TwipsPerPixelX(), ui::TwipsPerPixelY()};
  // The size changes only with the display, so neither the pointer moves nor the frames ask.
  geometry_ = styles::VortexGeometryOf(Handle(), scale_);
}

bool LockScreen::AlwaysOnTop(ui::Window& FrmID) {
  FrmID.Open();
  return FrmID.IsOpen() &&
         SetWindowPos(FrmID.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) != 0;
}

void LockScreen::ClearSurface() {
  surface_.Clear();
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

// The activation sequence: every step that fails is skipped.
void LockScreen::OnActivate() {
  store::EnsurePasswordFileExists();

  // Not at the top yet: the guard puts the lock back in its place at once.
  if (!AlwaysOnTop(*this)) {
    base::LogFailure("lock screen: putting it at the top");
    RequestReassert();
  }

  if (store::SysLockOnActivation(store::ReadSetting(store::kSysLock)) ==
      store::SysLockAction::LockOn) {
    winapi::SetSystemKeys(false);
    winapi::EnableTaskbar(false);
  }

  switch (store::TaskLogOnActivation(store::ReadSetting(store::kTaskLog))) {
    case store::TaskLogAction::TimerOff:
      taskLogTimer.SetEnabled(Handle(), false);
      break;
    case store::TaskLogAction::LogAndTimerOn:
      winapi::LogTasks();
      taskLogTimer.SetEnabled(Handle(), true);
      break;
    case store::TaskLogAction::Nothing:
      break;
  }

  ApplyCursorAction(store::CursorOnActivation(store::ReadSetting(store::kCursor)));

  DrawStyle(store::StyleOnActivation(store::ReadSetting(store::kStyle)));
}

// A style that cannot be drawn leaves the window as it was: locked, black or showing what it had.
void LockScreen::DrawStyle(store::StyleAction style) {
  // A decoy picture of an earlier activation would come back under every clear of another style.
  if (style != store::StyleAction::DecoyPicture && !decoy_.Empty()) {
    surface_.SetBackground(nullptr);
    decoy_ = ui::Picture();
  }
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
      vortexTimer.SetEnabled(Handle(), true);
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
  if (store::StyleOnActivation(store::ReadSetting(store::kStyle)) !=
      store::StyleAction::ScreenCapture)
    return;
  haveDesktopCopy_ = desktopCopy_.Resize(surface_.Width(), surface_.Height()) &&
                     winapi::CaptureDesktopToForm(Handle(), desktopCopy_);
}

void LockScreen::TilePicture() {
  ui::Picture picture = ui::Picture::Load(store::ProgramFile(store::ReadSetting(store::kTile)));
  if (picture.Empty()) return;
  tilePicture = std::move(picture);
  styles::PaintTiles(tilePicture, surface_, scale_);
  InvalidateRect(Handle(), nullptr, FALSE);
}

bool LockScreen::OnClosing() {
  releasing_ = true;
  guard_.Stop();
  return true;
}

bool LockScreen::AllowsSysCommand(WPARAM command) const {
  // A bare Alt would put the window in menu mode, where the next keys go to no menu at all.
  return !ui::ChangesPlace(command) && command != SC_KEYMENU;
}

// Whoever asks (a program calling ShowWindow, MoveWindow or SetWindowPos on this window), the
// window keeps covering the virtual screen, visible and in the topmost band.
void LockScreen::OnWindowPosChanging(WINDOWPOS& pos) {
  if (!guarding_ || releasing_) return;
  // A hide is not refused here: Wine's ShowWindow takes the window off the X server even when
  // this drops the hide, leaving a window that counts as shown and covers nothing. Hidden, the
  // lock notices (WM_WINDOWPOSCHANGED) and shows itself again at once.
  ui::HoldPlace(pos, ui::VirtualScreen());
}

void LockScreen::OnDisplayChange() {
  Reassert();
  Layout();
  DrawStyle(store::StyleOnActivation(store::ReadSetting(store::kStyle)));
  InvalidateRect(Handle(), nullptr, FALSE);
}

bool LockScreen::Displaced() const {
  HWND self = Handle();
  if (!self || !guarding_ || releasing_) return false;
  RECT outer{};
  GetWindowRect(self, &outer);
  return !IsWindowVisible(self) || IsIconic(self) || IsZoomed(self) || !IsWindowEnabled(self) ||
         GetAncestor(self, GA_PARENT) != GetDesktopWindow() ||
         (GetWindowLong(self, GWL_STYLE) & WS_CHILD) ||
         !(GetWindowLong(self, GWL_EXSTYLE) & WS_EX_TOPMOST) ||
         !SameRect(outer, ui::VirtualScreen()) || ui::HasRegion(self);
}

void LockScreen::RequestReassert() {
  if (!Handle() || reassertPosted_) return;
  reassertPosted_ = PostMessage(Handle(), ui::kReassert, 0, 0) != 0;
}

void LockScreen::Reassert() {
  HWND self = Handle();
  if (!self || !guarding_ || releasing_) return;
  if (adopted_ || GetAncestor(self, GA_PARENT) != GetDesktopWindow()) {
    flow_.EndProgram(base::kLockWindowLost);
    return;
  }
  const LONG style = GetWindowLong(self, GWL_STYLE);
  if (style & WS_CHILD) {
    SetWindowLong(self, GWL_STYLE, static_cast<LONG>((style & ~WS_CHILD) | WS_POPUP));
  }
  if (IsIconic(self) || IsZoomed(self)) ShowWindow(self, SW_SHOWNOACTIVATE);
  if (!IsWindowEnabled(self)) EnableWindow(self, TRUE);
  if (ui::HasRegion(self)) SetWindowRgn(self, nullptr, TRUE);

  Login& login = flow_.Dialog();
  if (login.Displaced()) login.KeepPlace();
  const bool dialog = login.IsVisible();
  // Wine's X driver raises a window on the X server only when no visible window stands above it,
  // and the dialog always stands just above its owner: after an intrusion it steps aside for the
  // moment the lock takes the top.
  const bool lift = dialog && (OtherWindowAbove() || OtherProgramInFront());
  if (lift) {
    SetWindowPos(login.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const RECT screen = ui::VirtualScreen();
  SetWindowPos(self, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
               screen.bottom - screen.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (lift) {
    SetWindowPos(login.Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  TakeKeyboard();
}

// Whether a window of another program is the foreground window (none at all is no intrusion).
bool LockScreen::OtherProgramInFront() const {
  const HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return foreground && process != GetCurrentProcessId();
}

// A shown window of another program above the lock in the system's order of windows.
bool LockScreen::OtherWindowAbove() const {
  for (HWND above = GetWindow(Handle(), GW_HWNDPREV); above;
       above = GetWindow(above, GW_HWNDPREV)) {
    DWORD process = 0;
    GetWindowThreadProcessId(above, &process);
    if (process != GetCurrentProcessId() && IsWindowVisible(above)) return true;
  }
  return false;
}

// Keys go to the focus of the foreground window: it must be the lock, or the unlock dialog while
// it shows.
void LockScreen::TakeKeyboard() {
  Login& login = flow_.Dialog();
  const bool dialog = login.IsVisible();
  const HWND foreground = GetForegroundWindow();
  if (dialog && foreground == login.Handle()) {
    // A dialog put back in its place may have lost its focus on the way.
    if (!IsChild(login.Handle(), GetFocus())) SetFocus(login.txtPassword.Handle());
    return;
  }
  if (foreground == Handle()) {
    // A window taken back from another parent may have lost its focus on the way.
    if (!GetFocus()) SetFocus(Handle());
    return;
  }
  if (!dialog) {
    TakeForeground(Handle());
    SetFocus(Handle());
    return;
  }
  if (!AlwaysOnTop(login)) base::LogFailure("lock screen: putting \"Login\" at the top");
  TakeForeground(login.Handle());
  SetFocus(login.txtPassword.Handle());
}

// A key that produces a character brings up the unlock dialog; the key itself is not typed.
void LockScreen::Form_KeyPress() {
  ShowCursor(TRUE);
  Login& login = flow_.Dialog();
  if (!AlwaysOnTop(login)) {
    base::LogFailure("lock screen: opening \"Login\" at the top");
    if (!login.IsOpen()) return;
  }
  login.txtPassword.Wipe();
  login.Show();
  SetFocus(login.txtPassword.Handle());
}

// Whatever the style, so that the vortex always starts around the latest pointer position.
void LockScreen::Form_MouseMove(int xPixels, int yPixels) {
  styles::SetVortexCentre(ui::TwipsFromPixels(xPixels, scale_.X),
                          ui::TwipsFromPixels(yPixels, scale_.Y), geometry_);
}

void LockScreen::tmrScrnSvr_Timer() { vortex_.Frame(Handle(), surface_, scale_, geometry_); }

void LockScreen::tmrTask_Timer() { winapi::LogTasks(); }

void LockScreen::OnTimer(UINT_PTR id) {
  if (id == vortexTimer.Id()) tmrScrnSvr_Timer();
  if (id == taskLogTimer.Id()) tmrTask_Timer();
  if (id == guardTimer.Id()) Reassert();
}

std::optional<LRESULT> LockScreen::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case ui::kReassert:
      reassertPosted_ = false;
      Reassert();
      return 0;
    case WM_ACTIVATEAPP:
      if (!wParam) RequestReassert();  // another program took the foreground
      return std::nullopt;
    case WM_STYLECHANGING:
      // Another program's change of the styles (a layered or click-through window, a child, a
      // disabled one) is refused; the lock's own repairs come from its own thread and pass.
      if (guarding_ && !releasing_ && InSendMessage()) {
        auto& change = *reinterpret_cast<STYLESTRUCT*>(lParam);
        change.styleNew = change.styleOld;
      }
      return 0;
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGED:
      if (guarding_ && !releasing_ && GetAncestor(Handle(), GA_PARENT) != GetDesktopWindow()) {
        adopted_ = true;
      }
      if (Displaced()) RequestReassert();
      return std::nullopt;
    case WM_ENABLE:
      if (!wParam) RequestReassert();
      return std::nullopt;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) RequestReassert();
      return std::nullopt;
    case WM_ERASEBKGND:
      return 1;
    case WM_SHOWWINDOW:
      if (wParam && !IsWindowVisible(Handle())) KeepDesktopBeforeShowing();
      if (wParam && !guarding_ && !releasing_) {
        guarding_ = true;
        guard_.Start(Handle(), ui::kReassert);
        guardTimer.SetEnabled(Handle(), true);
      }
      if (!wParam) RequestReassert();
      return std::nullopt;
    case WM_NCDESTROY:
      if (guarding_ && !releasing_) flow_.EndProgram(base::kLockWindowLost);
      return std::nullopt;
    case WM_DESTROY:
      // Destroyed while locked, not closed (with a parent another program gave it, or a message
      // another program sent): the run ends so that its guardian brings the lock back.
      if (guarding_ && !releasing_) flow_.EndProgram(base::kLockWindowLost);
      guard_.Stop();
      vortexTimer.Forget();
      taskLogTimer.Forget();
      guardTimer.Forget();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace mv::lock
