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
  HWND hwnd = CreateIn(container, WC_EDIT, "", style, twips, id, WS_EX_CLIENTEDGE);
  if (hwnd && secret_) {
    const OwnCall own;
    SendMessage(hwnd, EM_SETPASSWORDCHAR, static_cast<WPARAM>(passwordChar), 0);
  }
}

void TextBox::SetCue(const std::string& text) {
  if (HWND hwnd = Handle()) {
    const std::wstring cue = base::Wide(text);
    SendMessage(hwnd, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
  }
}

std::optional<LRESULT> TextBox::Intercept(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!secret_) return std::nullopt;
  switch (msg) {
    case WM_GETTEXT:
      if (!FromOutside()) return std::nullopt;
      if (wParam > 0 && lParam) *reinterpret_cast<wchar_t*>(lParam) = L'\0';
      return 0;
    case WM_GETTEXTLENGTH:
    case EM_GETLINE:
    case EM_SETPASSWORDCHAR:
      if (FromOutside()) return 0;
      return std::nullopt;
    default:
      return std::nullopt;  // the class handles everything else, from anyone
  }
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
