#include "ui/check_box.hpp"

#include <commctrl.h>

namespace mv::ui {

void CheckBox::Create(HWND container, const std::string& caption, TwipRect twips, int id) {
  // BS_3STATE, not BS_AUTO3STATE: the box never changes by itself, so a click cannot reach grayed.
  CreateIn(container, WC_BUTTON, caption, WS_VISIBLE | WS_TABSTOP | BS_3STATE, twips, id);
}

int CheckBox::Value() const {
  HWND hwnd = Handle();
  if (!hwnd) return 0;
  switch (SendMessage(hwnd, BM_GETCHECK, 0, 0)) {
    case BST_CHECKED:
      return 1;
    case BST_INDETERMINATE:
      return 2;
    default:
      return 0;
  }
}

void CheckBox::SetValue(int value) {
  HWND hwnd = Handle();
  if (!hwnd || value < 0 || value > 2 || value == Value()) return;
  static constexpr WPARAM kStates[] = {BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};
  SendMessage(hwnd, BM_SETCHECK, kStates[value], 0);
  // The system sends no notification for a value set by a message: the handler is run here.
  if (onChange_) onChange_();
}

std::optional<LRESULT> CheckBox::OnNotification(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return std::nullopt;
  SetValue(Value() == 1 ? 0 : 1);
  return 0;
}

}  // namespace mv::ui
