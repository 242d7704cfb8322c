#include "ui/text_box.hpp"

#include <commctrl.h>

#include "base/utf8.hpp"
#include "base/wipe.hpp"

namespace mv::ui {
namespace {

// The program's own calls on a password box under way. They may run inside a message that
// another program sent (a click on OK, a key on the lock screen), where InSendMessage is true.
int g_ownCalls = 0;

class OwnCall {
 public:
  OwnCall() { ++g_ownCalls; }
  OwnCall(const OwnCall&) = delete;
  OwnCall& operator=(const OwnCall&) = delete;
  ~OwnCall() { --g_ownCalls; }
};

// Sent from another thread: the program has one, so it is another program. Windows refuses
// another process's WM_GETTEXT on a password box by itself, Wine does not, and neither refuses
// the rest.
bool FromOutside() { return g_ownCalls == 0 && InSendMessage(); }

}  // namespace

void TextBox::Create(HWND container, TwipRect twips, int id, wchar_t passwordChar) {
  DWORD style = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  if (passwordChar) style |= ES_PASSWORD;
  secret_ = passwordChar != L'\0';
  passwordChar_ = passwordChar;
  HWND hwnd = CreateIn(container, WC_EDIT, "", style, twips, id, WS_EX_CLIENTEDGE);
  if (!hwnd) return;
  const OwnCall own;
  if (secret_) SendMessage(hwnd, EM_SETPASSWORDCHAR, static_cast<WPARAM>(passwordChar), 0);
  style_ = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  limit_ = SendMessage(hwnd, EM_GETLIMITTEXT, 0, 0);
}

namespace {

// What a password box still answers from another thread: the system's painting, focus, placing
// and accessibility, and questions that tell nothing of the text. Everything else (what reads,
// copies, cuts, pastes, clears, selects, measures or types the text, undoes, or changes the box's
// limit, read-only state, margins or password character) is another program's.
bool AnswersOutside(UINT msg) {
  switch (msg) {
    case WM_NULL:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_SYNCPAINT:
    case WM_PRINT:
    case WM_PRINTCLIENT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_GETOBJECT:
    case WM_GETDLGCODE:
    case WM_GETFONT:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_MOVE:
    case WM_SIZE:
    case WM_NCCALCSIZE:
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
    case WM_ENABLE:
    case WM_STYLECHANGED:
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_QUERYUISTATE:
    case WM_UPDATEUISTATE:
    case WM_CHANGEUISTATE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TextBox::SetCue(const std::string& text) {
  if (HWND hwnd = Handle()) {
    const std::wstring cue = base::Wide(text);
    SendMessage(hwnd, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
  }
}

std::optional<LRESULT> TextBox::Intercept(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!secret_ || !FromOutside()) return std::nullopt;
  switch (msg) {
    case WM_GETTEXT:
      if (wParam > 0 && lParam) *reinterpret_cast<wchar_t*>(lParam) = L'\0';
      return 0;
    case EM_GETLINE:
      // The buffer comes with its size in its first unit; nothing copied leaves it empty, not
      // holding that size.
      if (lParam) *reinterpret_cast<wchar_t*>(lParam) = L'\0';
      return 0;
    case WM_STYLECHANGING: {
      // A style changed from outside (upper case, a number box, read-only, no password) would
      // change what is typed or show it.
      auto& change = *reinterpret_cast<STYLESTRUCT*>(lParam);
      change.styleNew = change.styleOld;
      return 0;
    }
    default:
      if (AnswersOutside(msg)) return std::nullopt;
      return 0;
  }
}

bool TextBox::Tampered() const {
  HWND hwnd = Handle();
  if (!hwnd) return false;
  const OwnCall own;
  return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) != style_ ||
         SendMessage(hwnd, EM_GETLIMITTEXT, 0, 0) != limit_ ||
         (secret_ && SendMessage(hwnd, EM_GETPASSWORDCHAR, 0, 0) != passwordChar_);
}

void TextBox::Mend() {
  HWND hwnd = Handle();
  if (!hwnd || !Tampered()) return;
  const OwnCall own;
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style_));
  SendMessage(hwnd, EM_SETREADONLY, (style_ & ES_READONLY) != 0, 0);
  SendMessage(hwnd, EM_SETLIMITTEXT, limit_, 0);
  if (secret_) SendMessage(hwnd, EM_SETPASSWORDCHAR, passwordChar_, 0);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TextBox::Text() const {
  const OwnCall own;
  return Control::Text();
}

void TextBox::SetText(const std::string& text) {
  if (!Handle()) return;
  std::string old = Text();
  const bool same = old == text;
  base::Wipe(old);  // the box may hold a password
  if (same) return;
  // The edit control's own change notification for this is swallowed, so the handler runs
  // exactly once whatever the system sends.
  settingFromCode_ = true;
  Control::SetText(text);
  settingFromCode_ = false;
  if (onChange_) onChange_();
}

void TextBox::Wipe() {
  HWND hwnd = Handle();
  if (!hwnd) return;
  // Text of the same length goes into the control's own buffer in place of the old one.
  const OwnCall own;
  const std::wstring filler(static_cast<std::size_t>(GetWindowTextLength(hwnd)), L'*');
  settingFromCode_ = true;
  SetWindowText(hwnd, filler.c_str());
  SetWindowText(hwnd, L"");
  SendMessage(hwnd, EM_EMPTYUNDOBUFFER, 0, 0);
  settingFromCode_ = false;
}

std::optional<LRESULT> TextBox::OnNotification(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(wParam) != EN_CHANGE) return std::nullopt;
  if (!settingFromCode_ && onChange_) onChange_();
  return 0;
}

}  // namespace mv::ui
