#include "ui/window.hpp"

#include <set>
#include <string>

#include "base/diagnostic.hpp"
#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "ui/control.hpp"
#include "ui/message_lines.hpp"
#include "ui/private_messages.hpp"
#include "ui/timer.hpp"
#include "ui/units.hpp"

namespace mv::ui {
namespace {

int g_openWindows = 0;
Window* g_lastActive = nullptr;  // the program's window that was last activated
int g_ownDestructions = 0;       // the program's DestroyWindow calls under way

// The thread's DPI awareness for the windows it creates, for the life of the guard: system-aware
// when asked, else per-monitor, on Windows 10 1607 and later (the call is missing before, and the
// window is then made as the program is, which those systems scale as a whole anyway). Per-monitor
// is set too, not left to the thread: while a window's handler runs, the thread takes that
// window's awareness, so a window opened from a dialog's button would be system-aware.
class DpiContext {
 public:
  explicit DpiContext(bool systemAware) {
    using SetContext = HANDLE(WINAPI*)(HANDLE);
    set_ = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandle(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (!set_) return;
    const auto context = [](INT_PTR value) { return reinterpret_cast<HANDLE>(value); };
    constexpr INT_PTR kSystemAware = -2, kPerMonitor = -3, kPerMonitorV2 = -4;
    if (systemAware) {
      previous_ = set_(context(kSystemAware));
    } else {
      // Version 2 came with Windows 10 1703: before it, the first version.
      previous_ = set_(context(kPerMonitorV2));
      if (!previous_) previous_ = set_(context(kPerMonitor));
    }
  }
  DpiContext(const DpiContext&) = delete;
  DpiContext& operator=(const DpiContext&) = delete;
  ~DpiContext() {
    if (set_ && previous_) set_(previous_);
  }

 private:
  HANDLE(WINAPI* set_)(HANDLE) = nullptr;
  HANDLE previous_ = nullptr;
};

}  // namespace

bool IsForgedDestruction(UINT msg) {
  return (msg == WM_DESTROY || msg == WM_NCDESTROY) && g_ownDestructions == 0 && InSendMessage();
}

BOOL DestroyOwnWindow(HWND hwnd) {
  ++g_ownDestructions;
  const BOOL destroyed = DestroyWindow(hwnd);
  --g_ownDestructions;
  return destroyed;
}

SIZE OuterSizeForClient(int widthTwips, int heightTwips, DWORD style, DWORD exStyle) {
  RECT r{0, 0, PixelsX(widthTwips), PixelsY(heightTwips)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool RegisterClassOnce(const wchar_t* className, WNDPROC proc, HBRUSH background, HICON icon) {
  static std::set<std::wstring> registered;
  if (registered.count(className)) return true;
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = className;
  if (!RegisterClassEx(&wc)) {
    base::LogFailure("window layer: RegisterClassEx", base::Narrow(className));
    return false;
  }
  registered.insert(className);
  return true;
}

Window::~Window() {
  if (hwnd_) {
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    HWND h = hwnd_;
    Detach();
    DestroyOwnWindow(h);
  }
}

bool Window::Open() {
  // A window destroyed some way that its object never heard of is made afresh.
  if (hwnd_ && !IsWindow(hwnd_)) Detach();
  if (hwnd_) return true;
  const WindowParams p = Params();
  if (!RegisterClassOnce(p.className, Proc, p.background, p.icon)) return false;
  {
    const DpiContext dpi(p.systemDpi);
    CreateWindowEx(p.exStyle, p.className, base::Wide(p.caption).c_str(), p.style, p.x, p.y,
                   p.width, p.height, p.owner, nullptr, GetModuleHandle(nullptr), this);
  }
  if (!hwnd_) return false;
  OnOpen();
  return true;
}

void Window::Show() {
  Open();
  if (!hwnd_) return;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
}

void Window::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void Window::Close() {
  if (!hwnd_ || closing_) return;
  closing_ = true;
  const bool agreed = OnClosing();
  closing_ = false;
  if (agreed && hwnd_) DestroyOwnWindow(hwnd_);
}

bool Window::AnyOpen() { return g_openWindows > 0; }

Window* Window::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return nullptr;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)) != Proc) return nullptr;
  return reinterpret_cast<Window*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

std::optional<LRESULT> Window::OnMessage(UINT, WPARAM, LPARAM) { return std::nullopt; }

void Window::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  if (id == IDOK) OnOk();
  if (id == IDCANCEL) OnCancel();
}

void Window::Detach() {
  if (!hwnd_) return;
  hwnd_ = nullptr;
  --g_openWindows;
  if (g_lastActive == this) g_lastActive = nullptr;
  // Wakes the message loop so that it sees whether a window is left.
  PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0);
}

namespace {

// The system never posts these: a posted one is another program's.
bool IsLifeMessage(UINT msg) {
  return msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY;
}

}  // namespace

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
    ++g_openWindows;
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (self->RefusesDestructionFromOutside() && IsForgedDestruction(msg)) return 0;
  if (msg == WM_NCDESTROY) {
    // The window's own handlers see it last, whoever sent it (a forged one included), before the
    // object lets go of the window.
    const LRESULT result = self->Dispatch(msg, wParam, lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
    self->Detach();
    return result;
  }
  return self->Dispatch(msg, wParam, lParam);
}

namespace {

// What an inert window drops: everything that would run one of its handlers.
bool IsCommand(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CLOSE:
      return true;
    default:
      return false;
  }
}

}  // namespace

LRESULT Window::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (inert_) {
    if (IsCommand(msg)) return 0;
    if (msg == WM_WINDOWPOSCHANGING) {
      reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    } else if (msg == WM_WINDOWPOSCHANGED && IsWindowVisible(hwnd_)) {
      ShowWindow(hwnd_, SW_HIDE);  // shown some way that passed the check above
    }
  }
  // A typed control's notification runs the control's own handler first.
  if (auto routed = RouteToControl(msg, wParam, lParam)) return *routed;
  switch (msg) {
    case WM_PAINT: {
      const base::PaintDc paint(hwnd_);
      OnPaint(paint.Get(), paint.Area());
      return 0;
    }
    case WM_TIMER:
      // Whoever posts it, only a tick of the program's own timers, when due, runs a handler.
      if (Timer::TakeDueTick(hwnd_, wParam)) OnTimer(wParam);
      return 0;
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && g_lastActive != this) {
        g_lastActive = this;
        activationPosted_ = PostMessage(hwnd_, kRunActivation, 0, 0) != 0;
      }
      break;
    case kRunActivation:
      // Once per activation: another program can post this message too.
      if (!activationPosted_) return 0;
      activationPosted_ = false;
      if (g_lastActive == this) OnActivate();
      return 0;
    case WM_CLOSE:
      OnCloseRequest();
      return 0;
    case WM_SYSCOMMAND:
      if (!AllowsSysCommand(wParam & 0xFFF0)) return 0;
      break;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_DISPLAYCHANGE:
      OnDisplayChange();
      break;
    case WM_NEXTDLGCTL:
      // The dialog manager moves the focus with this (an access key among others), and only a
      // dialog class answers it by itself.
      if (UsesDialogKeys()) {
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(hwnd_, GetFocus(), wParam != 0);
        if (target) SetFocus(target);
        return 0;
      }
      break;
    case WM_QUERYENDSESSION:
      if (!AllowsEndSession()) return FALSE;
      break;
    default:
      break;
  }
  if (auto handled = OnMessage(msg, wParam, lParam)) return *handled;
  return DefWindowProc(hwnd_, msg, wParam, lParam);
}

namespace {

bool IsKey(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }

void Deliver(MSG& msg) {
  if (IsLifeMessage(msg.message)) return;  // never posted by the system
  // A tick with a callback would run whatever code it names: the program's loop sets none.
  if (msg.message == WM_TIMER && msg.lParam) return;
  if (IsKey(msg.message) && msg.hwnd) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (Window* window = Window::FromHandle(root); window && !IsWindowVisible(root)) {
      msg.hwnd = window->TakesKeysWhileHidden();
      if (!msg.hwnd) return;
    }
  }
  HWND active = GetActiveWindow();
  if (Window* window = Window::FromHandle(active); window && window->UsesDialogKeys()) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && !window->IsInert() &&
        window->TakesEnterIn(msg.hwnd)) {
      return;
    }
    if (IsDialogMessage(active, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

}  // namespace

int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT flags) {
  const WholeMessageLines wholeLines;
  return MessageBox(owner, base::Wide(text).c_str(), base::Wide(caption).c_str(), flags);
}

namespace {

// The caption of the message box that closes itself; one such box at a time.
std::wstring g_timedCaption;

BOOL CALLBACK CloseTimedBox(HWND window, LPARAM) {
  wchar_t className[16] = {};
  GetClassName(window, className, 16);
  if (std::wstring_view(className) == L"#32770" && base::Wide(WindowText(window)) == g_timedCaption)
    PostMessage(window, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// A thread timer: the message box's own loop dispatches it.
void CALLBACK TimedOut(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  EnumThreadWindows(GetCurrentThreadId(), CloseTimedBox, 0);
}

}  // namespace

int ShowMessageFor(HWND owner, std::string_view text, std::string_view caption, UINT flags,
                   UINT closeAfterMs) {
  g_timedCaption = base::Wide(caption);
  const UINT_PTR timer = SetTimer(nullptr, 0, closeAfterMs, TimedOut);
  const int answer = ShowMessage(owner, text, caption, flags);
  if (timer) KillTimer(nullptr, timer);
  return answer;
}

int RunMessageLoop() {
  MSG msg;
  // The loop ends with the last window, never with WM_QUIT: the program posts none, so one can
  // only come from another program.
  while (Window::AnyOpen()) {
    const BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got < 0) break;
    if (got > 0) Deliver(msg);
  }
  return 0;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) Deliver(msg);
}

}  // namespace mv::ui
