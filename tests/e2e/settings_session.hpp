#pragma once
// The settings dialog of a run as a user drives it: its controls found by their text and clicked
// where a user clicks them, its pages chosen by their tabs. With the lock's steps, for the lock
// that its OK brings.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver.hpp"
#include "lock_session.hpp"

namespace mv::e2e {

// A rectangle that a control of the other process fills in for a message (the thumb of a slider,
// a tab of a tab strip), read through memory lent in that process; in screen pixels.
inline std::optional<RECT> AskRect(DWORD pid, HWND control, UINT msg, WPARAM wParam) {
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return std::nullopt;
  std::optional<RECT> result;
  if (void* lent = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE)) {
    DWORD_PTR answer = 0;
    RECT rect{};
    SIZE_T got = 0;
    if (SendMessageTimeoutA(control, msg, wParam, reinterpret_cast<LPARAM>(lent), SMTO_ABORTIFHUNG,
                            2000, &answer) &&
        ReadProcessMemory(process, lent, &rect, sizeof rect, &got) && got == sizeof rect) {
      MapWindowPoints(control, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
      result = rect;
    }
    VirtualFreeEx(process, lent, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return result;
}

inline POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline LRESULT Ask(HWND control, UINT msg) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(control, msg, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer);
  return static_cast<LRESULT>(answer);
}

class SettingsSession : public LockSession {
 protected:
  using LockSession::LockSession;

  // The test's first run: starts the program and waits for its dialog, whose controls the other
  // helpers find.
  void StartDialog(const Launch& launch = {}) {
    Start(launch);
    dialog_ = program_->WaitForWindow(Visible(kSettingsDialog));
    ASSERT_NE(dialog_, nullptr) << "no settings dialog";
    general_ = ChildWithText(dialog_, "General");
    slider_ = FindWindowExA(dialog_, nullptr, TRACKBAR_CLASSA, nullptr);
    tabs_ = FindWindowExA(dialog_, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_TRUE(general_ && slider_ && tabs_);
  }

  HWND Control(const char* text) const {
    HWND control = ChildWithText(dialog_, text);
    EXPECT_NE(control, nullptr) << text;
    return control;
  }
  // Where a user clicks a control. Controls of the pages that lie below the tab strip are not
  // found by a point look-up from another process, so the point is clicked as it is.
  void Click(HWND control) const {
    BringToForeground(dialog_);
    ClickAt(Centre(RectOf(control)));
  }
  void Click(const char* text) const { Click(Control(text)); }
  bool Checked(const char* text) const { return Ask(Control(text), BM_GETCHECK) == BST_CHECKED; }
  bool ApplyEnabled() const { return IsWindowEnabled(Control("Apply")) != 0; }
  int SliderValue() const { return static_cast<int>(Ask(slider_, TBM_GETPOS)); }
  bool FrameSays(const std::string& caption) const {
    return WaitUntil([&] { return ChildWithText(dialog_, caption) != nullptr; }, 3s);
  }
  void SelectPage(int index) const {
    const auto tab = AskRect(program_->Pid(), tabs_, TCM_GETITEMRECT, static_cast<WPARAM>(index));
    ASSERT_TRUE(tab);
    BringToForeground(dialog_);
    ClickAt(Centre(*tab));
  }
  HWND PasswordBox() const { return FindWindowExA(general_, nullptr, WC_EDITA, nullptr); }

  HWND dialog_ = nullptr, general_ = nullptr, slider_ = nullptr, tabs_ = nullptr;
};

}  // namespace mv::e2e
