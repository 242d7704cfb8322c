#include "lock/login.hpp"

#include <algorithm>
#include <iterator>

#include "base/exit_codes.hpp"
#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "lock/failure_memory.hpp"
#include "lock/lock_screen.hpp"
#include "lock/pause_math.hpp"
#include "lock/place_keeper.hpp"
#include "store/decisions.hpp"
#include "ui/control.hpp"
#include "ui/private_messages.hpp"
#include "ui/tick_clock.hpp"
#include "ui/window.hpp"
#include "winapi/log_file.hpp"
#include "winapi/system_lock.hpp"

namespace mv::lock {
namespace {

constexpr int kInnerWidth = 3570, kInnerHeight = 1080;  // twips
// While a pause lasts, its line stands under the box and the buttons one line lower.
constexpr int kPauseLineHeight = 300;
constexpr ui::TwipRect kPauseLine{240, 540, 3090, 255};
constexpr ui::TwipRect kOkPlace{480, 600, 1140, 390};
constexpr ui::TwipRect kCancelPlace{2040, 600, 1140, 390};
constexpr char kReportCaption[] = "Murkveil";
constexpr int kPasswordId = 100, kLabelId = 101, kPauseLineId = 102;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;

// Home, then Shift+End, through the input queue to the focused box.
void SendSelectAllKeys() {
  auto key = [](WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags =
        (up ? KEYEVENTF_KEYUP : 0) | (vk == VK_HOME || vk == VK_END ? KEYEVENTF_EXTENDEDKEY : 0);
    return in;
  };
  INPUT keys[] = {key(VK_HOME, false), key(VK_HOME, true), key(VK_SHIFT, false),
                  key(VK_END, false),  key(VK_END, true),  key(VK_SHIFT, true)};
  SendInput(static_cast<UINT>(std::size(keys)), keys, sizeof(INPUT));
}

}  // namespace

RECT Login::Place() const {
  const SIZE normal = ui::OuterSizeForClient(kInnerWidth, kInnerHeight, kStyle, kExStyle);
  const SIZE outer = ui::OuterSizeForClient(
      kInnerWidth, kInnerHeight + (pausing_ ? kPauseLineHeight : 0), kStyle, kExStyle);
  // Centred without the countdown line, which grows it downwards.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - normal.cx) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - normal.cy) / 2;
  return RECT{x, y, x + outer.cx, y + outer.cy};
}

ui::WindowParams Login::Params() const {
  const RECT place = Place();
  ui::WindowParams p;
  p.className = L"MurkveilLogin";
  p.caption = failed_ ? kFailureCaption : "Login";
  p.style = kStyle;
  p.exStyle = kExStyle;
  p.width = place.right - place.left;
  p.height = place.bottom - place.top;
  p.x = place.left;
  p.y = place.top;
  // Owned by the lock screen: kept above it and out of the taskbar.
  p.owner = flow_.Screen().Handle();
  p.background = GetSysColorBrush(COLOR_BTNFACE);
  p.systemDpi = true;
  return p;
}

void Login::OnOpen() {
  // The label comes first so that its access key, Alt+P, lands in the box after it; it never
  // takes the focus itself, so the Tab order is the box, OK, Cancel.
  passwordLabel_.Create(Handle(), "&Password:", {240, 120, 840, 375}, kLabelId,
                        ui::Label::AccessKey::Shown);
  passwordBox_.Create(Handle(), {1080, 120, 2325, 345}, kPasswordId, L'*');
  okButton_.Create(Handle(), "OK", kOkPlace, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  cancelButton_.Create(Handle(), "Cancel", kCancelPlace, IDCANCEL,
                       WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON);
  pauseLine_.Create(Handle(), "", kPauseLine, kPauseLineId);
  pauseLine_.Hide();
  pausing_ = false;
  okButton_.onClick_ = [this] { TryUnlock(); };
  cancelButton_.onClick_ = [this] { CancelUnlock(); };

  RemoveMenuItems({kSeparator, kClose});

  switch (store::CancelButtonOnLoginOpening(store::ReadSetting(store::kCancel))) {
    case store::ButtonAction::Disable:
      cancelButton_.SetEnabled(false);
      break;
    case store::ButtonAction::Enable:
      cancelButton_.SetEnabled(true);
      break;
    case store::ButtonAction::Keep:
      break;
  }
  cancelAllowed_ = cancelButton_.Enabled();
  // A lock brought back after a kill may be in the middle of a pause.
  ShowPause();
}

void Login::OnActivate() {
  ShowCursor(TRUE);
  ShowPause();
}

void Login::RemoveMenuItems(std::initializer_list<MenuPosition> positions) {
  // From the bottom up, so that each deletion leaves the positions still to go where they were.
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  for (int position = kClose; position >= 0; --position) {
    if (std::find(positions.begin(), positions.end(), position) != positions.end()) {
      DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
  }
}

void Login::TryUnlock() {
  // While the pause lasts nothing typed is read, compared or logged.
  if (PauseLeft(flow_.Failures().Read(), ui::TickNow()) > 0) return ShowPause();
  // Another program changed the box (upper case, a limit...): what it holds may not be what was
  // typed, so it is no failure. The box is mended for the next try.
  if (passwordBox_.Tampered()) return passwordBox_.Mend();
  std::string typed = passwordBox_.Text();
  const bool right = flow_.Screen().IsPassword(typed);
  base::Wipe(typed);
  if (right) {
    Unlock();
  } else {
    RefuseAttempt();
  }
}

void Login::Unlock() {
  FailureMemory& memory = flow_.Failures();
  const FailureRecord failed = memory.Read();
  memory.Write({});  // none in a row any more
  // The screen is given back first: the guardians take longer to end, and a kill before they
  // have ended only brings the lock back. The dialog lets go of the lock before: Wine takes
  // about 2 ms longer to hide a window that owns another one on the screen.
  SetWindowLongPtr(Handle(), GWLP_HWNDPARENT, 0);
  flow_.Screen().Close();
  Close();  // refused, which does not matter: the program ends below
  Hide();
  flow_.ReleaseGuardian();
  flow_.CloseSettings();
  winapi::RestoreSystemKeys();
  winapi::EnableTaskbar(true);
  if (failed.failures > 0 && store::FailuresAfterUnlock(store::ReadSetting(store::kShowFailures)) ==
                                 store::FailureReportAction::Tell) {
    const auto when = [](std::uint64_t value) {
      return value ? winapi::LogTimestamp(winapi::TimeOfValue(value)) : std::string();
    };
    ui::ShowMessageFor(nullptr,
                       FailureReport(failed.failures, when(failed.first), when(failed.last),
                                     winapi::LogPath(winapi::kFailedAttemptLog)),
                       kReportCaption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST,
                       kFailureReportMs);
  }
  flow_.EndProgram(base::kExitOk);
}

void Login::RefuseAttempt() {
  const SYSTEMTIME now = winapi::LocalNow();
  // Counted before anything else: a kill from here on still finds the pause waiting.
  FailureRecord record = flow_.Failures().Read();
  RecordFailure(record, ui::TickNow(), winapi::TimeValue(now));
  flow_.Failures().Write(record);
  failed_ = true;
  SetWindowText(Handle(), base::Wide(kFailureCaption).c_str());
  SetFocus(passwordBox_.Handle());
  SendSelectAllKeys();
  // The countdown is up before the line is in the log: whoever reads the log finds it showing.
  ShowPause();
  winapi::LogFailedAttempt(now);
}

void Login::ShowPause() {
  if (!Handle()) return;
  const std::uint64_t now = ui::TickNow();
  const std::uint32_t left = PauseLeft(flow_.Failures().Read(), now);
  LayOut(left > 0);
  if (left == 0) {
    pauseTimer_.SetEnabled(Handle(), false);
    pauseLine_.SetText("");
    return;
  }
  pauseLine_.SetText(PauseLine(left));
  // Due when the line's number changes: at the next whole second left.
  const std::uint32_t toNextSecond = left % 1000 == 0 ? 1000 : left % 1000;
  pauseTimer_.Restart(Handle(), toNextSecond);
}

void Login::LayOut(bool pausing) {
  if (pausing == pausing_) return;
  pausing_ = pausing;
  const int shift = pausing ? kPauseLineHeight : 0;
  // A disabled button keeps no focus: the box takes it.
  if (pausing && GetFocus() == okButton_.Handle()) SetFocus(passwordBox_.Handle());
  okButton_.SetEnabled(!pausing);
  pauseLine_.SetVisible(pausing);
  okButton_.Place({kOkPlace.left, kOkPlace.top + shift, kOkPlace.width, kOkPlace.height});
  cancelButton_.Place(
      {kCancelPlace.left, kCancelPlace.top + shift, kCancelPlace.width, kCancelPlace.height});
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight + shift, kStyle, kExStyle);
  SetWindowPos(Handle(), nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Login::OnTimer(UINT_PTR id) {
  if (id == pauseTimer_.Id()) ShowPause();
}

bool Login::AllowsSysCommand(WPARAM command) const { return !ChangesPlace(command); }

// Whoever asks, the dialog keeps its place and size and stays in the topmost band.
void Login::OnWindowPosChanging(WINDOWPOS& pos) { HoldPlace(pos, Place()); }

bool Login::IsUp() const {
  return Handle() && (GetWindowLongPtr(Handle(), GWL_STYLE) & WS_VISIBLE);
}

bool Login::ControlsTampered() const {
  HWND self = Handle();
  for (const ui::Control* control :
       {static_cast<const ui::Control*>(&passwordBox_), static_cast<const ui::Control*>(&okButton_),
        static_cast<const ui::Control*>(&cancelButton_)}) {
    if (!IsWindow(control->Handle()) || GetParent(control->Handle()) != self) return true;
  }
  // OK's state follows the pause alone, Cancel's the setting read at the opening.
  return passwordBox_.Tampered() || okButton_.Enabled() == pausing_ ||
         cancelButton_.Enabled() != cancelAllowed_ || !passwordBox_.Visible() ||
         !IsWindowEnabled(passwordBox_.Handle());
}

void Login::MendControls() {
  HWND self = Handle();
  for (ui::Control* control :
       {static_cast<ui::Control*>(&passwordBox_), static_cast<ui::Control*>(&okButton_),
        static_cast<ui::Control*>(&cancelButton_)}) {
    if (GetParent(control->Handle()) != self) SetParent(control->Handle(), self);
    control->Show();
  }
  passwordBox_.Mend();
  passwordBox_.SetEnabled(true);
  okButton_.SetEnabled(!pausing_);
  cancelButton_.SetEnabled(cancelAllowed_);
}

void Login::Remake() {
  const bool shown = IsUp();
  ui::DestroyOwnWindow(Handle());
  if (!Open()) return;
  if (shown) Show();
}

bool Login::Displaced() const {
  HWND self = Handle();
  if (!IsUp()) return false;
  return ControlsTampered() || GetWindow(self, GW_OWNER) != flow_.Screen().Handle() ||
         (GetWindowLong(self, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) ||
         OffPlace(self, Place());
}

void Login::KeepPlace() {
  if (!IsUp()) return;
  // A control that is gone cannot be mended: the dialog is made afresh.
  for (const ui::Control* control :
       {static_cast<const ui::Control*>(&passwordBox_), static_cast<const ui::Control*>(&okButton_),
        static_cast<const ui::Control*>(&cancelButton_)}) {
    if (!IsWindow(control->Handle())) {
      Remake();
      break;
    }
  }
  HWND self = Handle();
  if (!IsUp()) return;
  keepingPlace_ = true;
  MendControls();
  if (GetAncestor(self, GA_PARENT) != GetDesktopWindow()) SetParent(self, nullptr);
  DropChildStyle(self);
  const LONG exStyle = GetWindowLong(self, GWL_EXSTYLE);
  if (exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) {
    SetWindowLong(self, GWL_EXSTYLE, exStyle & ~(WS_EX_LAYERED | WS_EX_TRANSPARENT));
  }
  // Owned by the lock screen again: kept above it.
  const HWND screen = flow_.Screen().Handle();
  if (GetWindow(self, GW_OWNER) != screen) {
    SetWindowLongPtr(self, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(screen));
  }
  Mend(self, SW_RESTORE);
  const RECT place = Place();
  SetWindowPos(self, HWND_TOPMOST, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOACTIVATE | SWP_FRAMECHANGED);
  keepingPlace_ = false;
}

void Login::ShowWindowMenu() {
  RECT outer{};
  GetWindowRect(Handle(), &outer);
  const int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(GetSystemMenu(Handle(), FALSE), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                     outer.left + frame, outer.top + frame + GetSystemMetrics(SM_CYCAPTION), 0,
                     Handle(), nullptr));
  if (command) SendMessage(Handle(), WM_SYSCOMMAND, command, 0);
}

HWND Login::TakesKeysWhileHidden() {
  LockScreen& screen = flow_.Screen();
  // The lock, not this hidden dialog, has the keyboard from here on.
  screen.Keeper().Reassert();
  return screen.Handle();
}

bool Login::TakesEnterIn(HWND control) {
  if (control != passwordBox_.Handle()) return false;
  // During a pause it does nothing, as OK does; the pause alone decides, not OK's state, which
  // another program can change.
  TryUnlock();
  return true;
}

void Login::CancelUnlock() {
  if (!cancelButton_.Enabled()) return;
  Hide();
  LockScreen& screen = flow_.Screen();
  screen.Show();
  // However fast the next keys come, they must find the lock screen active, not this hidden
  // dialog.
  screen.Keeper().RequestReassert();
  screen.ClearSurface();
  ApplyCursorAction(store::CursorOnLoginCancel(store::ReadSetting(store::kCursor)));
}

std::optional<LRESULT> Login::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      pauseTimer_.Forget();
      break;
    case WM_ACTIVATE:
      // Active while hidden, the dialog would take the keys typed on the lock screen.
      if (LOWORD(wParam) != WA_INACTIVE && !IsWindowVisible(Handle())) {
        flow_.Screen().Keeper().RequestReassert();
      }
      break;
    case WM_STYLECHANGING:
      if (!keepingPlace_) RefuseStyleChangeFromOutside(lParam);
      return 0;
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGED:
    case WM_SIZE:
    case WM_ENABLE:
      if (!keepingPlace_ && Displaced()) flow_.Screen().Keeper().RequestReassert();
      break;
    case WM_SYSCOMMAND:
      // From the keys the window menu opens on its own, as a click on the caption opens it: the
      // system's menu mode would outlast an Esc and take the keys typed next, and a bare Alt
      // would enter it with no menu to show.
      if ((wParam & 0xFFF0) == SC_KEYMENU) {
        if (lParam == L' ') ShowWindowMenu();
        return 0;
      }
      break;
    case WM_EXITMENULOOP:
      // The window menu leaves the focus on the dialog itself, where typing goes nowhere; it
      // goes back to the box once the menu is gone.
      if (!focusPosted_) focusPosted_ = PostMessage(Handle(), ui::kFocusTheBox, 0, 0) != 0;
      break;
    case ui::kFocusTheBox:
      if (!focusPosted_) return 0;  // posted by another program
      focusPosted_ = false;
      if (IsWindowVisible(Handle()) && GetActiveWindow() == Handle()) {
        SetFocus(passwordBox_.Handle());
      }
      return 0;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace mv::lock
