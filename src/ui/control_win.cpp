#include "ui/control.hpp"

#include <commctrl.h>

#include <vector>

#include "base/diagnostic.hpp"
#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "ui/window.hpp"

namespace mv::ui {
namespace {

// A control's window and what handles its messages. The program makes and handles its windows on
// one thread, a few dozen controls at most: a list searched from the end (the newest first) is
// all the table needs.
struct ControlWindow {
  HWND hwnd;
  Control* control;  // null once the object is gone before its window
  WNDPROC classProc;
};

std::vector<ControlWindow>& ControlWindows() {
  static std::vector<ControlWindow> windows;
  return windows;
}

// The pointer leads into the vector: creating or destroying a control can move the entries, so it
// must not be kept across a call that may do either.
ControlWindow* Find(HWND hwnd) {
  auto& windows = ControlWindows();
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if (window->hwnd == hwnd) return &*window;
  }
  return nullptr;
}

void Forget(HWND hwnd) {
  auto& windows = ControlWindows();
  for (auto window = windows.begin(); window != windows.end(); ++window) {
    if (window->hwnd == hwnd) {
      windows.erase(window);
      return;
    }
  }
}

// Null for a window not in the list and for one whose object is gone.
Control* ControlOf(HWND hwnd) {
  const ControlWindow* window = hwnd ? Find(hwnd) : nullptr;
  return window ? window->control : nullptr;
}

// WM_COMMAND from a menu or accelerator and scrolling by a window's own scroll bar carry a null
// lParam, so they name no control and stay with the window's default handling.
HWND NotifyingControl(UINT msg, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
      return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    default:
      return nullptr;
  }
}

// Wider than what NotifyingControl knows: the colour requests climb through the frames too, but
// RouteToControl leaves them to the top-level window.
bool IsForwarded(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return true;
    default:
      return false;
  }
}

}  // namespace

LRESULT CALLBACK Control::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const ControlWindow* window = Find(hwnd);
  if (!window) return DefWindowProc(hwnd, msg, wParam, lParam);
  const WNDPROC classProc = window->classProc;
  Control* control = window->control;
  // Sent by another program: the control and its entry stay, and its class keeps its state.
  if (IsForgedDestruction(msg)) return 0;
  if (msg == WM_NCDESTROY) {
    // Controls die with their container, before their objects: a handle the system may give to
    // another window later is never taken for this control's.
    if (control) control->hwnd_ = nullptr;
    Forget(hwnd);
  } else if (control) {
    if (auto answered = control->Intercept(msg, wParam, lParam)) return *answered;
  }
  return CallWindowProc(classProc, hwnd, msg, wParam, lParam);
}

// Goes past Proc, so an Intercept can call it for the same message without being entered again.
// Gives 0 when there is no window.
LRESULT Control::CallClass(UINT msg, WPARAM wParam, LPARAM lParam) const {
  const ControlWindow* window = hwnd_ ? Find(hwnd_) : nullptr;
  return window ? CallWindowProc(window->classProc, hwnd_, msg, wParam, lParam) : 0;
}

Control::~Control() {
  // The window may outlive the object; its class goes on handling it alone.
  if (ControlWindow* window = hwnd_ ? Find(hwnd_) : nullptr) window->control = nullptr;
}

HWND Control::Handle() const { return hwnd_; }

bool Control::Visible() const {
  HWND hwnd = Handle();
  // IsWindowVisible would ask the parents as well, so the style bit is read instead.
  return hwnd && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::SetVisible(bool visible) {
  // SW_SHOWNA shows the control without activating it.
  if (HWND hwnd = Handle()) ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void Control::Place(TwipRect twips) {
  if (HWND hwnd = Handle()) {
    // SWP_NOZORDER makes the null second argument ignored and keeps the control's place among its
    // siblings, which is also its place in the Tab order.
    SetWindowPos(hwnd, nullptr, PixelsX(twips.left), PixelsY(twips.top), PixelsX(twips.width),
                 PixelsY(twips.height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool Control::Enabled() const {
  HWND hwnd = Handle();
  return hwnd && IsWindowEnabled(hwnd);
}

void Control::SetEnabled(bool enabled) {
  if (HWND hwnd = Handle()) EnableWindow(hwnd, enabled);
}

HFONT ControlFont() {
  static const HFONT font = [] {
    // Hundredths of a point over 72 points to the inch: at 96 dots per inch 825 x 96 / 7200 = 11.
    // The minus sign asks for that character height rather than a cell height.
    const int height = -MulDiv(825, GetDeviceCaps(base::ScreenDc().Get(), LOGPIXELSY), 7200);
    return CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  }();
  return font;
}

HWND CreateControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style,
                   TwipRect twips, int id, DWORD exStyle) {
  // For a child window the menu argument carries the control's id.
  HWND control = CreateWindowEx(
      exStyle, className, base::Wide(text).c_str(), WS_CHILD | style, PixelsX(twips.left),
      PixelsY(twips.top), PixelsX(twips.width), PixelsY(twips.height), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandle(nullptr), nullptr);
  if (!control) {
    base::LogFailure("controls: CreateWindowEx of a child control");
    return nullptr;
  }
  SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
  return control;
}

std::string WindowText(HWND hwnd) {
  if (!hwnd) return {};
  // The text may be a password: the wide copy is wiped, and the UTF-8 one is made at its size.
  const int length = GetWindowTextLength(hwnd);
  // One more than the length, because GetWindowText counts the terminating null in the size it is
  // given.
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  // May be less than the length asked for, which the system can overestimate; only the characters
  // really copied are converted.
  const int got = GetWindowText(hwnd, wide.data(), length + 1);
  std::string text =
      base::Narrow(std::wstring_view(wide).substr(0, static_cast<std::size_t>(got > 0 ? got : 0)));
  base::Wipe(wide);
  return text;
}

void Control::SetText(const std::string& text) {
  HWND hwnd = Handle();
  if (!hwnd) return;
  std::wstring wide = base::Wide(text);
  SetWindowText(hwnd, wide.c_str());
  // The text may be a password here too, so the wide copy does not outlive the call.
  base::Wipe(wide);
}

HWND Control::CreateIn(HWND container, const wchar_t* className, const std::string& text,
                       DWORD style, TwipRect twips, int id, DWORD exStyle) {
  // On a second creation the former window is not destroyed, only let go: its entry stays with no
  // object, and its class handles it alone.
  if (ControlWindow* old = hwnd_ ? Find(hwnd_) : nullptr) old->control = nullptr;
  hwnd_ = CreateControl(container, className, text, style, twips, id, exStyle);
  if (hwnd_) {
    const auto classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd_, GWLP_WNDPROC));
    // The entry must be in the list before Proc is installed: Proc gives a window it does not find
    // to DefWindowProc, bypassing the class. Messages sent during creation came before both, so
    // Intercept does not see them.
    ControlWindows().push_back({hwnd_, this, classProc});
    SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
  }
  return hwnd_;
}

std::optional<LRESULT> Control::OnNotification(UINT, WPARAM, LPARAM) { return std::nullopt; }

std::optional<LRESULT> RouteToControl(UINT msg, WPARAM wParam, LPARAM lParam) {
  Control* control = ControlOf(NotifyingControl(msg, lParam));
  if (!control || !control->Handle()) return std::nullopt;
  return control->OnNotification(msg, wParam, lParam);
}

// ---- Button, Label, Frame

void Button::Create(HWND container, const std::string& caption, TwipRect twips, int id,
                    DWORD style) {
  CreateIn(container, WC_BUTTON, caption, style, twips, id);
}

std::optional<LRESULT> Button::OnNotification(UINT msg, WPARAM wParam, LPARAM) {
  // With no handler set the click counts as unanswered and goes on to the window's default
  // handling.
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !onClick_) return std::nullopt;
  onClick_();
  return 0;
}

void Label::Create(HWND container, const std::string& caption, TwipRect twips, int id,
                   AccessKey accessKey) {
  // Without SS_NOPREFIX a static control takes "&" as a mark and hides it: "R&D" would show as
  // "RD" with the D underlined.
  const DWORD prefix = accessKey == AccessKey::Shown ? 0 : SS_NOPREFIX;
  CreateIn(container, WC_STATIC, caption, WS_VISIBLE | SS_LEFT | prefix, twips, id);
}

void Frame::Create(HWND container, const std::string& caption, TwipRect twips, int id) {
  // WS_CLIPCHILDREN keeps the box from painting over the controls inside it.
  CreateIn(container, WC_BUTTON, caption, WS_VISIBLE | WS_CLIPCHILDREN | BS_GROUPBOX, twips, id,
           WS_EX_CONTROLPARENT);
}

// A group box would swallow its children's notifications and colour requests: they go on to the
// box's own container, so they reach the top-level window however deep the frames nest.
std::optional<LRESULT> Frame::Intercept(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsForwarded(msg)) return std::nullopt;
  HWND container = GetParent(Handle());
  if (!container) return std::nullopt;
  // lParam goes on unchanged and still names the child, so the lookup at the top finds the real
  // sender. The answer, such as the brush for a colour request, comes back the same way.
  return SendMessage(container, msg, wParam, lParam);
}

// ---- Tooltips

void Tooltips::Create(HWND owner) {
  hwnd_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                         GetModuleHandle(nullptr), nullptr);
  // A tip breaks its lines only where it has a width to break them at: a path stays whole.
  if (hwnd_) SendMessage(hwnd_, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
}

void Tooltips::Add(const Control& control, const std::string& text) {
  Send(TTM_ADDTOOL, control, text);
}

void Tooltips::SetText(const Control& control, const std::string& text) {
  Send(TTM_UPDATETIPTEXT, control, text);
}

void Tooltips::Send(UINT msg, const Control& control, const std::string& text) const {
  HWND tips = Handle();
  HWND tool = control.Handle();
  if (!tips || !tool) return;
  std::wstring buffer = base::Wide(text);
  TTTOOLINFO info{};
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(tool);
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = buffer.data();
  SendMessage(tips, msg, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace mv::ui
