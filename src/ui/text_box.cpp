#include "ui/text_box.hpp"

#include <commctrl.h>

#include "base/wipe.hpp"

namespace mv::ui {

void TextBox::Create(HWND container, TwipRect twips, int id, wchar_t passwordChar) {
  DWORD style = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  if (passwordChar) style |= ES_PASSWORD;
  HWND hwnd = CreateIn(container, WC_EDIT, "", style, twips, id, WS_EX_CLIENTEDGE);
  if (hwnd && passwordChar) {
    SendMessage(hwnd, EM_SETPASSWORDCHAR, static_cast<WPARAM>(passwordChar), 0);
  }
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
  if (OnChange) OnChange();
}

void TextBox::Wipe() {
  HWND hwnd = Handle();
  if (!hwnd) return;
  // Text of the same length goes into the control's own buffer in place of the old one.
  const std::wstring filler(static_cast<std::size_t>(GetWindowTextLength(hwnd)), L'*');
  settingFromCode_ = true;
  SetWindowText(hwnd, filler.c_str());
  SetWindowText(hwnd, L"");
  SendMessage(hwnd, EM_EMPTYUNDOBUFFER, 0, 0);
  settingFromCode_ = false;
}

std::optional<LRESULT> TextBox::OnNotification(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(wParam) != EN_CHANGE) return std::nullopt;
  if (!settingFromCode_ && OnChange) OnChange();
  return 0;
}

}  // namespace mv::ui
