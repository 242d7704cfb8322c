#include "lock/place_keeper.hpp"

#include "base/diagnostic.hpp"
#include "base/exit_codes.hpp"
#include "base/gdi_win.hpp"
#include "lock/login.hpp"
#include "ui/private_messages.hpp"
#include "ui/units.hpp"

namespace mv::lock {
namespace {

using base::kLockWindowLost;
using ui::kReassert;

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

HWINEVENTHOOK Hook(DWORD event, WINEVENTPROC callback) {
  // Out of context: the callback runs on this thread, from its message loop; the program's own
  // windows are left out, since the lock itself raises these events as it takes the top back.
  const HWINEVENTHOOK hook = SetWinEventHook(event, event, nullptr, callback, 0, 0,
                                             WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (!hook) {
    base::LogFailure("place keeper: SetWinEventHook", event == EVENT_SYSTEM_FOREGROUND
                                                          ? "EVENT_SYSTEM_FOREGROUND"
                                                          : "EVENT_OBJECT_SHOW");
  }
  return hook;
}

}  // namespace

bool Minimises(int showCommand) {
  switch (showCommand) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      return true;
    default:
      return false;
  }
}

bool ChangesPlace(WPARAM command) {
  switch (command) {
    case SC_MOVE:
    case SC_SIZE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_RESTORE:
      return true;
    default:
      return false;
  }
}

void HoldPlace(WINDOWPOS& pos, const RECT& place) {
  if (!(pos.flags & SWP_NOMOVE)) {
    pos.x = place.left;
    pos.y = place.top;
  }
  if (!(pos.flags & SWP_NOSIZE)) {
    pos.cx = place.right - place.left;
    pos.cy = place.bottom - place.top;
  }
  if (!(pos.flags & SWP_NOZORDER) && pos.hwndInsertAfter != HWND_TOP) {
    pos.hwndInsertAfter = HWND_TOPMOST;
  }
}

bool HasRegion(HWND window) {
  const base::GdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
  return region && GetWindowRgn(window, region.Get()) != ERROR;
}

bool OffPlace(HWND window, const RECT& place) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return IsIconic(window) || IsZoomed(window) || !IsWindowEnabled(window) ||
         GetAncestor(window, GA_PARENT) != GetDesktopWindow() ||
         (GetWindowLong(window, GWL_STYLE) & WS_CHILD) || !EqualRect(&outer, &place) ||
         HasRegion(window);
}

void DropChildStyle(HWND window) {
  const LONG style = GetWindowLong(window, GWL_STYLE);
  if (style & WS_CHILD) {
    SetWindowLong(window, GWL_STYLE, static_cast<LONG>((style & ~WS_CHILD) | WS_POPUP));
  }
}

void Mend(HWND window, int showCommand) {
  if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, showCommand);
  if (!IsWindowEnabled(window)) EnableWindow(window, TRUE);
  if (HasRegion(window)) SetWindowRgn(window, nullptr, TRUE);
}

void RefuseStyleChangeFromOutside(LPARAM lParam) {
  if (!InSendMessage()) return;
  auto& change = *reinterpret_cast<STYLESTRUCT*>(lParam);
  change.styleNew = change.styleOld;
}

bool AlwaysOnTop(ui::Window& window) {
  window.Open();
  return window.IsOpen() &&
         SetWindowPos(window.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) != 0;
}

// ---- the lock screen's keeper

PlaceKeeper* PlaceKeeper::watching_ = nullptr;

HWND PlaceKeeper::OwnerWindow() const {
  if (owner_ && IsWindow(owner_)) return owner_;
  owner_ = nullptr;
  constexpr wchar_t kClass[] = L"MurkveilLockOwner";
  if (!ui::RegisterClassOnce(kClass, OnOwnerMessage)) return nullptr;
  // One pixel, to the upper left of every monitor: visible and enabled, so that Wine can pick it,
  // and never seen. No entry in the taskbar.
  const RECT screen = ui::VirtualScreen();
  owner_ =
      CreateWindowEx(WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, screen.left - 10, screen.top - 10, 1,
                     1, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
  if (!owner_) {
    base::LogFailure("place keeper: CreateWindowEx of the lock screen's owner");
    return nullptr;
  }
  ShowWindow(owner_, SW_SHOWNA);
  return owner_;
}

void PlaceKeeper::DestroyOwnerWindow() {
  // Let go of first: an owner's end takes the windows it owns with it.
  if (screen_.Handle()) SetWindowLongPtr(screen_.Handle(), GWLP_HWNDPARENT, 0);
  if (owner_ && IsWindow(owner_)) DestroyWindow(owner_);
  owner_ = nullptr;
}

void PlaceKeeper::Reset() { guarding_ = releasing_ = reassertPosted_ = false; }

void PlaceKeeper::Release() {
  // The watch on other windows ends with the window (WM_DESTROY): unhooking it first cost the
  // unlock 0.15 ms before the screen was given back.
  releasing_ = true;
  // The lock screen that goes hands the activation on to the window below it, not to its owner.
  if (screen_.Handle()) SetWindowLongPtr(screen_.Handle(), GWLP_HWNDPARENT, 0);
}

// Whoever asks (a program calling ShowWindow, MoveWindow or SetWindowPos on this window), the
// window keeps covering the virtual screen, visible and in the topmost band.
void PlaceKeeper::OnWindowPosChanging(WINDOWPOS& pos) {
  if (!Holding()) return;
  // A hide is refused, whoever asks, but for the keeper's own remapping: a hide that happened and
  // was answered uncovers the screen until the answer is on it, and a storm of them kept it
  // uncovered most of the time.
  if (!remapping_ && (pos.flags & SWP_HIDEWINDOW)) {
    pos.flags = (pos.flags & ~SWP_HIDEWINDOW) | SWP_NOACTIVATE;
  }
  HoldPlace(pos, ui::VirtualScreen());
}

bool PlaceKeeper::Displaced() const {
  HWND self = screen_.Handle();
  if (!self || !Holding()) return false;
  return !IsWindowVisible(self) || !(GetWindowLong(self, GWL_EXSTYLE) & WS_EX_TOPMOST) ||
         OffPlace(self, ui::VirtualScreen());
}

void PlaceKeeper::RequestReassert() {
  if (!screen_.Handle() || reassertPosted_) return;
  reassertPosted_ = PostMessage(screen_.Handle(), kReassert, 0, 0) != 0;
}

void PlaceKeeper::Reassert() {
  HWND self = screen_.Handle();
  if (!self || !Holding()) return;
  if (adopted_ || GetAncestor(self, GA_PARENT) != GetDesktopWindow()) {
    flow_.EndProgram(kLockWindowLost);
    return;
  }
  DropChildStyle(self);
  Mend(self, SW_SHOWNOACTIVATE);
  if (owner_) Mend(owner_, SW_SHOWNOACTIVATE);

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
bool PlaceKeeper::OtherProgramInFront() const {
  const HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return foreground && process != GetCurrentProcessId();
}

// A shown window of another program above the lock in the system's order of windows.
bool PlaceKeeper::OtherWindowAbove() const {
  for (HWND above = GetWindow(screen_.Handle(), GW_HWNDPREV); above;
       above = GetWindow(above, GW_HWNDPREV)) {
    DWORD process = 0;
    GetWindowThreadProcessId(above, &process);
    if (process != GetCurrentProcessId() && IsWindowVisible(above)) return true;
  }
  return false;
}

// Keys go to the focus of the foreground window: it must be the lock, or the unlock dialog while
// it shows.
void PlaceKeeper::TakeKeyboard() {
  Login& login = flow_.Dialog();
  const HWND self = screen_.Handle();
  const bool dialog = login.IsVisible();
  const HWND foreground = GetForegroundWindow();
  if (dialog && foreground == login.Handle()) {
    // A dialog put back in its place may have lost its focus on the way.
    if (!IsChild(login.Handle(), GetFocus())) SetFocus(login.passwordBox_.Handle());
    return;
  }
  if (foreground == self) {
    // A window taken back from another parent may have lost its focus on the way.
    if (!GetFocus()) SetFocus(self);
    return;
  }
  if (!dialog) {
    TakeForeground(self);
    SetFocus(self);
    return;
  }
  if (!AlwaysOnTop(login)) base::LogFailure("place keeper: putting \"Login\" at the top");
  TakeForeground(login.Handle());
  SetFocus(login.passwordBox_.Handle());
}

void PlaceKeeper::NoteHidden() {
  constexpr int kRemapChecks = 3;
  if (Holding() && !remapping_) remapChecks_ = kRemapChecks;
}

void PlaceKeeper::NoteIntrusion() {
  constexpr int kRefocusChecks = 3;
  if (Holding()) refocusChecks_ = kRefocusChecks;
}

void PlaceKeeper::OnTimer(UINT_PTR id) {
  if (id != checkTimer_.Id()) return;
  // Hidden and shown again by the system's count, the window may still be off the X server (seen
  // with every core busy): a hide of its own and the show below map it for certain.
  if (remapChecks_ > 0 && Holding() && IsWindowVisible(screen_.Handle())) {
    --remapChecks_;
    remapping_ = true;
    SetWindowPos(screen_.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    remapping_ = false;
  }
  if (refocusChecks_ > 0 && Holding()) {
    // The system's order may already say the lock is on top while X shows another window above
    // it: one more move to the top of the topmost band, before the one below, makes Wine restack
    // it on the X server. (The window's own hold would turn a step out of the band into this.)
    SetWindowPos(screen_.Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  Reassert();
  if (refocusChecks_ > 0 && Holding()) {
    --refocusChecks_;
    const HWND focus = GetFocus();
    if (focus && GetForegroundWindow() == GetAncestor(focus, GA_ROOT)) {
      SetFocus(nullptr);
      SetFocus(focus);
    }
  }
}

std::optional<LRESULT> PlaceKeeper::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND self = screen_.Handle();
  switch (msg) {
    case kReassert:
      reassertPosted_ = false;
      Reassert();
      return 0;
    case WM_ACTIVATEAPP:
      if (!wParam) {  // another program took the foreground
        NoteIntrusion();
        RequestReassert();
      }
      return std::nullopt;
    case WM_STYLECHANGING:
      if (Holding()) RefuseStyleChangeFromOutside(lParam);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) NoteHidden();
      [[fallthrough]];
    case WM_STYLECHANGED:
      if (Holding() && GetAncestor(self, GA_PARENT) != GetDesktopWindow()) adopted_ = true;
      if (Displaced()) RequestReassert();
      return std::nullopt;
    case WM_ENABLE:
      if (!wParam) RequestReassert();
      return std::nullopt;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        NoteHidden();
        RequestReassert();
      }
      return std::nullopt;
    case WM_SHOWWINDOW:
      if (wParam && !guarding_ && !releasing_) {
        guarding_ = true;
        StartWatching();
        checkTimer_.SetEnabled(self, true);
      }
      // A hide is refused as it comes (OnWindowPosChanging): it is known for a hide that
      // happened by WM_WINDOWPOSCHANGED.
      if (!wParam) RequestReassert();
      return std::nullopt;
    case WM_NCDESTROY:
      if (Holding()) flow_.EndProgram(kLockWindowLost);
      return std::nullopt;
    case WM_DESTROY:
      // Destroyed while locked, not closed (with a parent another program gave it, or a message
      // another program sent): the run ends so that its guardian brings the lock back.
      if (Holding()) flow_.EndProgram(kLockWindowLost);
      StopWatching();
      checkTimer_.Forget();
      DestroyOwnerWindow();
      return 0;
    default:
      return std::nullopt;
  }
}

void CALLBACK PlaceKeeper::OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child,
                                   DWORD, DWORD) {
  if (!watching_ || !hwnd || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  if (event == EVENT_OBJECT_SHOW && GetAncestor(hwnd, GA_PARENT) != GetDesktopWindow()) return;
  // Another program that brings one of this program's windows forward changes nothing to mend.
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process == GetCurrentProcessId()) return;
  // A window shown above without the foreground still needs X to restack the lock above it.
  watching_->NoteIntrusion();
  watching_->RequestReassert();
}

// A minimise of the lock, of "Login" or of the lock's owner, whoever asks, is refused before it
// happens: answered after it, the screen showed what is behind the lock until the lock was back.
// The owner is never activated: the lock keeps the activation Wine would hand it.
LRESULT CALLBACK PlaceKeeper::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (watching_ && watching_->Holding()) {
    const auto window = reinterpret_cast<HWND>(wParam);
    const bool owner = window && window == watching_->owner_;
    if (code == HCBT_ACTIVATE && owner) return 1;
    if (code == HCBT_MINMAX && Minimises(LOWORD(lParam)) &&
        (owner || window == watching_->screen_.Handle() ||
         window == watching_->flow_.Dialog().Handle())) {
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The owner holds as the lock does: its default handling of a close would take the lock with it,
// and hidden, disabled or made a child it could no longer be picked.
LRESULT CALLBACK PlaceKeeper::OnOwnerMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlaceKeeper* keeper =
      watching_ && watching_->owner_ == hwnd && watching_->Holding() ? watching_ : nullptr;
  switch (msg) {
    case WM_CLOSE:
    case WM_SYSCOMMAND:
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (keeper) reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_HIDEWINDOW;
      return 0;
    case WM_STYLECHANGING:
      if (keeper) RefuseStyleChangeFromOutside(lParam);
      return 0;
    case WM_ENABLE:
      if (keeper && !wParam) keeper->RequestReassert();
      break;
    case WM_ACTIVATE:
      // Activated all the same (no hook): the lock takes the activation back.
      if (keeper && LOWORD(wParam) != WA_INACTIVE) keeper->RequestReassert();
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void PlaceKeeper::StartWatching() {
  StopWatching();
  watching_ = this;
  foreground_ = Hook(EVENT_SYSTEM_FOREGROUND, OnEvent);
  shown_ = Hook(EVENT_OBJECT_SHOW, OnEvent);
  // This thread's own: the calls of other programs on its windows run on it (Wine), and where
  // they do not, the lock still answers a minimise once it has happened.
  cbt_ = SetWindowsHookEx(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
  if (!cbt_) base::LogFailure("place keeper: SetWindowsHookEx(WH_CBT)");
}

void PlaceKeeper::StopWatching() {
  if (foreground_) UnhookWinEvent(foreground_);
  if (shown_) UnhookWinEvent(shown_);
  if (cbt_) UnhookWindowsHookEx(cbt_);
  foreground_ = shown_ = nullptr;
  cbt_ = nullptr;
  if (watching_ == this) watching_ = nullptr;
}

}  // namespace mv::lock
