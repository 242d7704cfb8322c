#include "lock/login.hpp"

#include <algorithm>
#include <iterator>

#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "lock/failure_memory.hpp"
#include "lock/lock_screen.hpp"
#include "lock/pause_math.hpp"
#include "store/decisions.hpp"
#include "store/password_file.hpp"
#include "ui/control.hpp"
#include "ui/tick_clock.hpp"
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

ui::WindowParams Login::Params() const {
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight, kStyle, kExStyle);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  ui::WindowParams p;
  p.className = L"MurkveilLogin";
  p.caption = "Login";
  p.style = kStyle;
  p.exStyle = kExStyle;
  p.width = outer.cx;
  p.height = outer.cy;
  p.x = (screen.right - outer.cx) / 2;
  p.y = (screen.bottom - outer.cy) / 2;
  // Owned by the lock screen: kept above it and out of the taskbar.
  p.owner = flow_.Screen().Handle();
  p.background = GetSysColorBrush(COLOR_BTNFACE);
  p.systemDpi = true;
  return p;
}

void Login::OnOpen() {
  // The label comes first so that its access key, Alt+P, lands in the box after it; it never
  // takes the focus itself, so the Tab order is the box, OK, Cancel.
  lblPassword.Create(Handle(), "&Password:", {240, 120, 840, 375}, kLabelId,
                     ui::Label::AccessKey::Shown);
  txtPassword.Create(Handle(), {1080, 120, 2325, 345}, kPasswordId, L'*');
  cmdOK.Create(Handle(), "OK", kOkPlace, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  cmdCancel.Create(Handle(), "Cancel", kCancelPlace, IDCANCEL,
                   WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON);
  pauseLine.Create(Handle(), "", kPauseLine, kPauseLineId);
  pauseLine.Hide();
  pausing_ = false;
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };

  RemoveMenuItems({kSeparator, kClose});

  switch (store::CancelButtonOnLoginOpening(store::ReadSetting(store::kCancel))) {
    case store::ButtonAction::Disable:
      cmdCancel.SetEnabled(false);
      break;
    case store::ButtonAction::Enable:
      cmdCancel.SetEnabled(true);
      break;
    case store::ButtonAction::Keep:
      break;
  }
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

void Login::cmdOK_Click() {
  // While the pause lasts nothing typed is read, compared or logged.
  ShowPause();
  if (PauseLeft(flow_.Failures().Read(), ui::TickNow()) > 0) return;
  std::optional<std::string> stored = store::LoadStoredPassword();
  std::string typed = txtPassword.Text();
  // A password file that cannot be read never unlocks: the attempt fails like a wrong one.
  const bool right = stored && *stored == typed;
  base::Wipe(typed);
  if (stored) base::Wipe(*stored);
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
  flow_.ReleaseGuardian();
  flow_.CloseSettings();
  flow_.Screen().Close();
  Close();  // refused, which does not matter: the program ends below
  // The screen is given back before anything more is said.
  Hide();
  winapi::SetSystemKeys(true);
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
  flow_.EndProgram(0);
}

void Login::RefuseAttempt() {
  const SYSTEMTIME now = winapi::LocalNow();
  // Counted before anything else: a kill from here on still finds the pause waiting.
  FailureRecord record = flow_.Failures().Read();
  RecordFailure(record, ui::TickNow(), winapi::TimeValue(now));
  flow_.Failures().Write(record);
  SetWindowText(Handle(), base::Wide(kFailureCaption).c_str());
  SetFocus(txtPassword.Handle());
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
    pauseTimer.SetEnabled(Handle(), false);
    pauseLine.SetText("");
    return;
  }
  pauseLine.SetText(PauseLine(left));
  // Due when the line's number changes: at the next whole second left.
  const std::uint32_t toNextSecond = left % 1000 == 0 ? 1000 : left % 1000;
  pauseTimer.Restart(Handle(), toNextSecond);
}

void Login::LayOut(bool pausing) {
  if (pausing == pausing_) return;
  pausing_ = pausing;
  const int shift = pausing ? kPauseLineHeight : 0;
  // A disabled button keeps no focus: the box takes it.
  if (pausing && GetFocus() == cmdOK.Handle()) SetFocus(txtPassword.Handle());
  cmdOK.SetEnabled(!pausing);
  pauseLine.SetVisible(pausing);
  cmdOK.Place({kOkPlace.left, kOkPlace.top + shift, kOkPlace.width, kOkPlace.height});
  cmdCancel.Place(
      {kCancelPlace.left, kCancelPlace.top + shift, kCancelPlace.width, kCancelPlace.height});
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight + shift, kStyle, kExStyle);
  SetWindowPos(Handle(), nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Login::OnTimer(UINT_PTR id) {
  if (id == pauseTimer.Id()) ShowPause();
}

void Login::cmdCancel_Click() {
  if (!cmdCancel.Enabled()) return;
  Hide();
  LockScreen& screen = flow_.Screen();
  screen.Show();
  // However fast the next keys come, they must find the lock screen active, not this hidden
  // dialog.
  screen.RequestReassert();
  screen.ClearSurface();
  ApplyCursorAction(store::CursorOnLoginCancel(store::ReadSetting(store::kCursor)));
}

std::optional<LRESULT> Login::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_DESTROY) pauseTimer.Forget();
  // Active while hidden, the dialog would take the keys typed on the lock screen.
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && !IsWindowVisible(Handle())) {
    flow_.Screen().RequestReassert();
  }
  return std::nullopt;
}

}  // namespace mv::lock
