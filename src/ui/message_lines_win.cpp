#include "ui/message_lines.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/gdi_win.hpp"
#include "base/handles_win.hpp"

namespace mv::ui {
namespace {

constexpr int kTextId = 0xFFFF;  // the message box's text, on Windows and under Wine

// The width of the text's longest line in the control's font.
LONG WidestLine(HWND text, const std::wstring& message) {
  const base::WindowDc dc(text);
  if (!dc.Get()) return 0;
  const base::Selection font(dc.Get(),
                             reinterpret_cast<HGDIOBJ>(SendMessage(text, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  for (std::size_t start = 0; start <= message.size();) {
    std::size_t end = message.find(L'\n', start);
    if (end == std::wstring::npos) end = message.size();
    SIZE line{};
    GetTextExtentPoint32(dc.Get(), message.data() + start, static_cast<int>(end - start), &line);
    widest = std::max(widest, line.cx);
    start = end + 1;
  }
  return widest;
}

void Move(HWND window, HWND parent, int dx) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(window, nullptr, r.left + dx, r.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Widens a message box whose text the system broke in the middle of a line (Wine keeps its boxes
// narrow, and breaks a path at a backslash) until every line fits whole, as far as the screen
// allows; its buttons stay centred under the text.
void FitLines(HWND box) {
  HWND text = GetDlgItem(box, kTextId);
  if (!text) return;
  const int length = GetWindowTextLength(text);
  std::wstring message(static_cast<std::size_t>(length) + 1, L'\0');
  message.resize(static_cast<std::size_t>(GetWindowText(text, message.data(), length + 1)));

  RECT boxRect{}, textRect{}, work{};
  GetWindowRect(box, &boxRect);
  GetClientRect(text, &textRect);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfo(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
  work = monitor.rcWork;
  const int room = (work.right - work.left) - (boxRect.right - boxRect.left);
  const int dx =
      std::min<int>(WidestLine(text, message), textRect.right + std::max(room, 0)) - textRect.right;
  if (dx <= 0) return;

  SetWindowPos(text, nullptr, 0, 0, textRect.right + dx, textRect.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The buttons stay where they stood: centred (Wine), or at the right (Windows).
  std::vector<HWND> buttons;
  RECT row{LONG_MAX, 0, LONG_MIN, 0}, client{};
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[16] = {};
    GetClassName(child, className, 16);
    if (std::wstring_view(className) != L"Button") continue;
    buttons.push_back(child);
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&r), 2);
    row.left = std::min(row.left, r.left);
    row.right = std::max(row.right, r.right);
  }
  GetClientRect(box, &client);
  const bool centred = std::abs((row.left + row.right) - client.right) <= 4;
  for (HWND button : buttons) Move(button, box, centred ? dx / 2 : dx);
  const int width = boxRect.right - boxRect.left + dx, height = boxRect.bottom - boxRect.top;
  const int left = std::clamp<int>(boxRect.left - dx / 2, work.left, work.right - width);
  SetWindowPos(box, nullptr, left, boxRect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The program has one thread: one box at a time.
HHOOK g_hook = nullptr;

LRESULT CALLBACK OnWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassName(window, className, 16);
    if (std::wstring_view(className) == L"#32770") FitLines(window);
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

WholeMessageLines::WholeMessageLines()
    : hook_(SetWindowsHookEx(WH_CBT, OnWindowEvent, nullptr, GetCurrentThreadId())),
      previous_(g_hook) {
  if (hook_) g_hook = hook_;
}

WholeMessageLines::~WholeMessageLines() {
  if (!hook_) return;
  UnhookWindowsHookEx(hook_);
  g_hook = previous_;
}

}  // namespace mv::ui
