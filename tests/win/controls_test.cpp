// The typed controls' own duties: a text box reached as any control still wipes and tells, and a
// control and its window, whichever dies first, leave nothing of each other behind.
#include <gtest/gtest.h>

#include <atomic>

#include "app/flow.hpp"
#include "ui/control.hpp"
#include "ui/text_box.hpp"
#include "ui/window.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

class ControlsTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    container_ = MakeContainer();
    ASSERT_NE(container_, nullptr);
  }
  static HWND MakeContainer() {
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
  void TearDown() override {
    if (IsWindow(container_)) DestroyWindow(container_);
    WinTest::TearDown();
  }
  HWND container_ = nullptr;
};

TEST_F(ControlsTest, TextBoxSetThroughAnyControlRunsItsHandler) {
  ui::TextBox box;
  box.Create(container_, {0, 0, 1500, 300}, 1, '*');
  int changes = 0;
  box.onChange_ = [&] { ++changes; };
  ui::Control& control = box;
  control.SetText("secret");
  EXPECT_EQ(box.Text(), "secret");
  EXPECT_EQ(changes, 1);
  control.SetText("secret");  // the same text: no change
  EXPECT_EQ(changes, 1);
}

// The window may die before the object (with its container) or after it (the object goes first):
// either way no message or notification reaches an object through a window it no longer has.
TEST_F(ControlsTest, ControlAndItsWindowLetGoOfEachOtherWhicheverGoesFirst) {
  int clicks = 0;
  ui::Button button;
  button.Create(container_, "OK", {0, 0, 900, 300}, 2, WS_VISIBLE | BS_PUSHBUTTON);
  button.onClick_ = [&] { ++clicks; };
  HWND first = button.Handle();
  ASSERT_NE(first, nullptr);
  const auto click = [](HWND control) {
    return ui::RouteToControl(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED),
                              reinterpret_cast<LPARAM>(control));
  };
  ASSERT_TRUE(click(first).has_value());
  DestroyWindow(container_);  // the button goes first, its object lives on
  EXPECT_EQ(button.Handle(), nullptr);
  EXPECT_FALSE(click(first).has_value()) << "a dead window's handle still led to the object";

  container_ = MakeContainer();
  HWND second = nullptr;
  {
    ui::TextBox box;
    box.Create(container_, {0, 0, 1500, 300}, 3, '*');
    box.SetText("secret");
    second = box.Handle();
    ASSERT_NE(second, nullptr);
  }  // the object goes first: its window is still handled, by its class alone
  SetWindowTextW(second, L"typed");
  wchar_t text[16] = {};
  EXPECT_EQ(GetWindowTextW(second, text, 16), 5);
  EXPECT_STREQ(text, L"typed");
  EXPECT_FALSE(click(second).has_value());
  EXPECT_EQ(clicks, 1);
}

// The dialogs are laid out at the system DPI and so are system-aware windows, which Windows scales
// on a monitor of another scale; the lock screen sees every monitor in its real pixels.
TEST_F(ControlsTest, DialogsAreSystemAwareAndTheLockScreenIsPerMonitor) {
  if (!DpiAwarenessOf(GetDesktopWindow())) {
    GTEST_SKIP() << "this system has no per-window DPI awareness";
  }
  app::Main().Open();
  app::LockScreen().Open();
  app::Login().Open();
  EXPECT_EQ(DpiAwarenessOf(app::Main().Handle()), kSystemAware);
  EXPECT_EQ(DpiAwarenessOf(app::Main().passwordBox_.Handle()), kSystemAware);
  EXPECT_EQ(DpiAwarenessOf(app::Login().Handle()), kSystemAware);
  EXPECT_EQ(DpiAwarenessOf(app::LockScreen().Handle()), kPerMonitorAware);
}

BOOL CALLBACK CloseAndFlag(HWND box, LPARAM flag) {
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  *reinterpret_cast<std::atomic<bool>*>(flag) = true;
  return TRUE;
}

// A message box that no one answers closes itself, as its OK button would. One still standing
// long after is closed from here, and counts as a failure.
TEST_F(ControlsTest, TimedMessageBoxClosesItselfWhenNoOneAnswers) {
  std::atomic<bool> rescued{false}, stop{false};
  const DWORD self = GetCurrentThreadId();
  std::thread rescue([&] {
    for (int i = 0; i < 1000 && !stop; ++i) Sleep(10);
    if (stop) return;
    EnumThreadWindows(self, CloseAndFlag, reinterpret_cast<LPARAM>(&rescued));
  });
  EXPECT_EQ(ui::ShowMessageFor(nullptr, "Closes by itself", "Murkveil", MB_OK, 50), IDOK);
  stop = true;
  rescue.join();
  EXPECT_FALSE(rescued) << "the box stood until it was closed from outside";
}

// A path in a message stays whole on its line, however narrow the system makes its boxes: Wine
// broke one at a backslash.
TEST_F(ControlsTest, AMessageBoxBreaksNoLineInTheMiddle) {
  const std::string path = "C:\\Users\\someone\\AppData\\Local\\Programs\\Murkveil\\incorrect.txt";
  std::atomic<LONG> textWidth{-1}, pathWidth{0}, offScreen{0};
  MessageBoxes boxes([&] {
    HWND box = FindWindowA("#32770", "Murkveil");
    HWND text = GetDlgItem(box, 0xFFFF);
    RECT area{}, outer{};
    GetClientRect(text, &area);
    GetWindowRect(box, &outer);
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0)));
    SIZE line{};
    GetTextExtentPoint32A(dc, path.c_str(), static_cast<int>(path.size()), &line);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    textWidth = area.right;
    pathWidth = line.cx;
    offScreen = outer.left < 0 || outer.right > GetSystemMetrics(SM_CXSCREEN);
  });
  ui::ShowMessage(nullptr, "It is listed in\n" + path, "Murkveil", MB_OK | MB_ICONWARNING);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_GE(textWidth, pathWidth) << "the path's line is broken";
  EXPECT_FALSE(offScreen) << "the box left the screen";
}

}  // namespace
}  // namespace mv::testing
