/*
 * Wraps the Windows trackbar: Create sets it up, Value and SetValue talk to it by message, and the
 * user's moves come back to OnNotification as WM_HSCROLL.
 */
#include "ui/slider.hpp"

#include <commctrl.h>

namespace mv::ui {

void Slider::Create(HWND container, TwipRect twips, int id, int minimum, int maximum,
                    int pageSize) {
  HWND hwnd = CreateIn(container, TRACKBAR_CLASS, "",
                       WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, twips, id);
  if (!hwnd) return;
  // Both limits travel in one LPARAM as 16-bit halves, so each must fit in 16 bits.
  SendMessage(hwnd, TBM_SETRANGE, FALSE, MAKELPARAM(minimum, maximum));
  SendMessage(hwnd, TBM_SETTICFREQ, 1, 0);
  SendMessage(hwnd, TBM_SETLINESIZE, 0, 1);
  SendMessage(hwnd, TBM_SETPAGESIZE, 0, pageSize);
  SendMessage(hwnd, TBM_SETPOS, TRUE, minimum);
}

int Slider::Value() const {
  HWND hwnd = Handle();
  return hwnd ? static_cast<int>(SendMessage(hwnd, TBM_GETPOS, 0, 0)) : 0;
}

void Slider::SetValue(int value) {
  // TBM_SETPOS makes the trackbar send no WM_HSCROLL, so onScroll_ is not reached from here.
  if (HWND hwnd = Handle()) SendMessage(hwnd, TBM_SETPOS, TRUE, value);
}

std::optional<LRESULT> Slider::OnNotification(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_HSCROLL) return std::nullopt;
  // Every move ends with TB_ENDTRACK (twice under some systems), which is no move of its own.
  if (LOWORD(wParam) != TB_ENDTRACK && onScroll_) onScroll_();
  return 0;
}

}  // namespace mv::ui
