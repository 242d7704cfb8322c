#include "ui/control.hpp"

#include <commctrl.h>

#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "ui/common_controls.hpp"

namespace mv::ui {
namespace {

constexpr wchar_t kOwnerProperty[] = L"Murkveil.Control";
constexpr UINT_PTR kForwardSubclass = 1;
constexpr UINT_PTR kOwnerSubclass = 2;

Control* ControlOf(HWND hwnd) {
  return hwnd ? static_cast<Control*>(GetProp(hwnd, kOwnerProperty)) : nullptr;
}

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

// A group box would swallow its children's notifications and colour requests: they go on to the
// box's own container, so they reach the top-level window however deep the frames nest.
LRESULT CALLBACK ForwardToContainer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) {
  if (IsForwarded(msg)) {
    if (HWND container = GetParent(hwnd)) return SendMessage(container, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) RemoveSubclass(hwnd, ForwardToContainer, kForwardSubclass);
  return DefSubclass(hwnd, msg, wParam, lParam);
}

// Controls die with their container, before their objects: the window takes its property with it.
LRESULT CALLBACK ForgetOwnerAtTheEnd(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR) {
  if (msg == WM_NCDESTROY) {
    RemoveProp(hwnd, kOwnerProperty);
    RemoveSubclass(hwnd, ForgetOwnerAtTheEnd, kOwnerSubclass);
  }
  return DefSubclass(hwnd, msg, wParam, lParam);
}

}  // namespace

Control::~Control() {
  if (HWND hwnd = Handle()) RemoveProp(hwnd, kOwnerProperty);
}

HWND Control::Handle() const {
  // A window destroyed with its container leaves a stale handle behind, which the system may
  // give to another window later: the property tells whether it is still this control's.
  return hwnd_ && IsWindow(hwnd_) && ControlOf(hwnd_) == this ? hwnd_ : nullptr;
}

bool Control::Visible() const {
  HWND hwnd = Handle();
  return hwnd && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::SetVisible(bool visible) {
  if (HWND hwnd = Handle()) ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void Control::Place(TwipRect twips) {
  if (HWND hwnd = Handle()) {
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
    const int height = -MulDiv(825, GetDeviceCaps(base::ScreenDc().Get(), LOGPIXELSY), 7200);
    return CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  }();
  return font;
}

HWND CreateControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style,
                   TwipRect twips, int id, DWORD exStyle) {
  HWND control = CreateWindowEx(
      exStyle, className, base::Wide(text).c_str(), WS_CHILD | style, PixelsX(twips.left),
      PixelsY(twips.top), PixelsX(twips.width), PixelsY(twips.height), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandle(nullptr), nullptr);
  if (control) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
  return control;
}

std::string WindowText(HWND hwnd) {
  if (!hwnd) return {};
  // The text may be a password: the wide copy is wiped, and the UTF-8 one is made at its size.
  const int length = GetWindowTextLength(hwnd);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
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
  base::Wipe(wide);
}

HWND Control::CreateIn(HWND container, const wchar_t* className, const std::string& text,
                       DWORD style, TwipRect twips, int id, DWORD exStyle) {
  if (HWND old = Handle()) RemoveProp(old, kOwnerProperty);
  hwnd_ = CreateControl(container, className, text, style, twips, id, exStyle);
  if (hwnd_) {
    SetProp(hwnd_, kOwnerProperty, this);
    SetSubclass(hwnd_, ForgetOwnerAtTheEnd, kOwnerSubclass);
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
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !onClick_) return std::nullopt;
  onClick_();
  return 0;
}

void Label::Create(HWND container, const std::string& caption, TwipRect twips, int id,
                   AccessKey accessKey) {
  const DWORD prefix = accessKey == AccessKey::Shown ? 0 : SS_NOPREFIX;
  CreateIn(container, WC_STATIC, caption, WS_VISIBLE | SS_LEFT | prefix, twips, id);
}

void Frame::Create(HWND container, const std::string& caption, TwipRect twips, int id) {
  HWND hwnd = CreateIn(container, WC_BUTTON, caption, WS_VISIBLE | WS_CLIPCHILDREN | BS_GROUPBOX,
                       twips, id, WS_EX_CONTROLPARENT);
  if (hwnd) SetSubclass(hwnd, ForwardToContainer, kForwardSubclass);
}

// ---- Tooltips

void Tooltips::Create(HWND owner) {
  hwnd_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                         GetModuleHandle(nullptr), nullptr);
}

void Tooltips::Add(const Control& control, const std::string& text) {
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
  SendMessage(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace mv::ui
