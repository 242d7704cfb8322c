// What keeps the lock up when something goes wrong or someone pushes: the settings dialog dead
// while locked, a display that changes, a drawing surface that cannot be made, windows that
// cannot be opened.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "app/flow.hpp"
#include "store/password_file.hpp"
#include "ui/surface.hpp"
#include "ui/timer.hpp"
#include "ui/units.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

class TamperTest : public WinTest {
 protected:
  // "Setup"=0: the settings dialog opens hidden and the lock comes up.
  void LockAtStart() {
    ASSERT_EQ(store::SaveStoredPassword("owner"), store::SaveResult::Saved);
    WriteSetting("Setup", "0");
    WriteSetting("SysLock", "0");
    app::Main().Open();
    // The hidden dialog gets its pages once the lock is on the screen.
    for (int i = 0; i < 100 && !app::Main().passwordBox_.Handle(); ++i) Pump();
    ASSERT_TRUE(app::LockScreen().IsVisible());
    ASSERT_NE(app::Main().passwordBox_.Handle(), nullptr) << "the hidden dialog has no pages";
  }
};

// ---- the settings dialog under the lock

struct Message {
  const char* name;
  UINT msg;
  WPARAM wParam;
  friend void PrintTo(const Message& m, std::ostream* os) { *os << m.name; }
};

class SettingsUnderTheLock : public TamperTest, public ::testing::WithParamInterface<Message> {};

TEST_P(SettingsUnderTheLock, RunNothingAndStayHidden) {
  ASSERT_NO_FATAL_FAILURE(LockAtStart());
  settings::SettingsDialog& m = app::Main();
  SetWindowTextA(m.passwordBox_.Handle(), "intruder");
  m.cursorBox_.SetValue(m.cursorBox_.Value() == 1 ? 0 : 1);
  const auto settings = ReadFile("vantor.ini");
  const auto password = ReadFile("vantor.dat");

  SendMessageA(m.Handle(), GetParam().msg, GetParam().wParam, 0);
  SendMessageA(m.applyButton_.Handle(), BM_CLICK, 0, 0);
  Pump();

  EXPECT_TRUE(m.IsOpen());
  EXPECT_FALSE(m.IsVisible());
  EXPECT_TRUE(app::LockScreen().IsVisible());
  EXPECT_FALSE(endedWith_.has_value());
  EXPECT_EQ(ReadFile("vantor.ini"), settings);
  EXPECT_EQ(ReadFile("vantor.dat"), password);
}

INSTANTIATE_TEST_SUITE_P(Messages, SettingsUnderTheLock,
                         ::testing::Values(Message{"Ok", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
                                           Message{"Cancel", WM_COMMAND,
                                                   MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                                           Message{"Close", WM_CLOSE, 0},
                                           Message{"CloseFromMenu", WM_SYSCOMMAND, SC_CLOSE},
                                           Message{"RestoreFromMenu", WM_SYSCOMMAND, SC_RESTORE},
                                           Message{"TabChange", WM_NOTIFY, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TamperTest, SettingsDialogCannotBeShownUnderTheLock) {
  ASSERT_NO_FATAL_FAILURE(LockAtStart());
  HWND settings = app::Main().Handle();
  ShowWindow(settings, SW_SHOW);
  SetWindowPos(settings, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  app::Main().Show();
  Pump();
  EXPECT_FALSE(IsWindowVisible(settings));
}

TEST_F(TamperTest, SettingsDialogHoldsNoPasswordUnderTheLock) {
  ASSERT_NO_FATAL_FAILURE(LockAtStart());
  EXPECT_EQ(app::Main().passwordBox_.Text(), "");
  EXPECT_EQ(SendMessageA(app::Main().passwordBox_.Handle(), WM_GETTEXTLENGTH, 0, 0), 0);
}

// ---- the screen

TEST_F(TamperTest, DisplayChangeCoversTheNewVirtualScreen) {
  const ui::ScopedVirtualScreen oneMonitor(RECT{0, 0, 800, 600});
  app::LockScreen().Show();
  Pump();
  // A second monitor comes in, left of the first.
  const RECT grown{-640, 0, 1024, 768};
  const ui::ScopedVirtualScreen twoMonitors(grown);
  SendMessageA(app::LockScreen().Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1664, 768));
  Pump();
  RECT r{};
  GetWindowRect(app::LockScreen().Handle(), &r);
  EXPECT_EQ(r.left, grown.left);
  EXPECT_EQ(r.top, grown.top);
  EXPECT_EQ(r.right, grown.right);
  EXPECT_EQ(r.bottom, grown.bottom);
  EXPECT_EQ(app::LockScreen().DrawingSurface().Width(), 1664);
  EXPECT_EQ(app::LockScreen().DrawingSurface().Height(), 768);
}

// A white device context, then what a surface paints into it.
COLORREF PaintedAt(const ui::Surface& surface, const RECT& area, POINT at) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, 64, 64};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  surface.Paint(dc, area);
  const COLORREF colour = GetPixel(dc, at.x, at.y) & 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return colour;
}

TEST_F(TamperTest, SurfaceThatCouldNotBeMadePaintsBlack) {
  ui::Surface surface;
  // Far more than a 32-bit process can hold.
  ASSERT_FALSE(surface.Resize(60000, 60000));
  EXPECT_EQ(PaintedAt(surface, {0, 0, 64, 64}, {10, 10}), RGB(0, 0, 0));
  EXPECT_EQ(PaintedAt(surface, {0, 0, 64, 64}, {63, 63}), RGB(0, 0, 0));
}

TEST_F(TamperTest, SurfacePaintsBlackBeyondItsImage) {
  ui::Surface surface;
  ASSERT_TRUE(surface.Resize(20, 10));
  const RECT image{0, 0, 20, 10};
  FillRect(surface.Dc(), &image, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  const RECT area{0, 0, 64, 64};
  EXPECT_NE(PaintedAt(surface, area, {5, 5}), RGB(0, 0, 0));
  EXPECT_EQ(PaintedAt(surface, area, {30, 5}), RGB(0, 0, 0));  // right of the image
  EXPECT_EQ(PaintedAt(surface, area, {5, 30}), RGB(0, 0, 0));  // below it
  EXPECT_EQ(PaintedAt(surface, area, {40, 40}), RGB(0, 0, 0));
}

// ---- windows that cannot be opened

// Answers the program's message box from another thread; keeps its text.
class MessageBoxAnswer {
 public:
  MessageBoxAnswer()
      : thread_([this] {
          for (int i = 0; i < 250; ++i) {
            if (HWND box = FindWindowA("#32770", "Murkveil")) {
              char text[512] = {};
              GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
              text_ = text;
              PostMessageA(box, WM_COMMAND, IDOK, 0);
              return;
            }
            Sleep(20);
          }
        }) {}
  ~MessageBoxAnswer() { Text(); }
  // What the box said, once it has been answered (or the wait has given up).
  std::string Text() {
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  std::string text_;
  std::thread thread_;
};

// Takes a window class's name first, so that the program's window of that class cannot open.
class ClassTaken {
 public:
  explicit ClassTaken(const char* name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }
};

// ---- the program's timers of no window of its own

bool g_postedCallbackRan = false;
void CALLBACK PostedCallback(HWND, UINT, UINT_PTR, DWORD) { g_postedCallbackRan = true; }

// The program's loop drops every tick that names a callback, whoever posts it; the program's own
// timers of no window still tick at their interval, and not after they are stopped.
TEST_F(TamperTest, TickersTickThroughTheLoopWhilePostedCallbacksRunNothing) {
  int ticks = 0;
  ui::Ticker ticker(50, [&] { ++ticks; });
  ASSERT_TRUE(ticker.Start());
  HWND tickWindow = FindWindowExW(HWND_MESSAGE, nullptr, L"MurkveilTicks", nullptr);
  ASSERT_NE(tickWindow, nullptr);
  g_postedCallbackRan = false;
  const auto callback = reinterpret_cast<LPARAM>(&PostedCallback);
  PostMessageW(tickWindow, WM_TIMER, 1, callback);
  PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, 1, callback);
  const DWORD until = GetTickCount() + 1000;
  while (GetTickCount() < until) Pump();
  EXPECT_FALSE(g_postedCallbackRan) << "a posted tick ran its callback";
  EXPECT_GE(ticks, 5) << "the ticker hardly ticked";
  EXPECT_LE(ticks, 21) << "more ticks than its interval allows";
  ticker.Stop();
  const int stopped = ticks;
  const DWORD after = GetTickCount() + 300;
  while (GetTickCount() < after) Pump();
  EXPECT_EQ(ticks, stopped) << "ticks after the ticker was stopped";
}

TEST_F(TamperTest, LockScreenThatCannotOpenIsReportedAndEndsTheProgramWithAnError) {
  // This process stands in for one where the lock window cannot be made.
  ClassTaken taken("MurkveilLockScreen");
  WriteSetting("Setup", "0");
  MessageBoxAnswer answer;
  app::Main().Open();
  Pump();
  EXPECT_NE(answer.Text().find("lock screen could not be opened"), std::string::npos);
  ASSERT_TRUE(endedWith_.has_value()) << "the program went on without a lock";
  EXPECT_NE(*endedWith_, 0);
}

TEST_F(TamperTest, SettingsDialogThatCannotOpenIsReportedAndEndsWithAnError) {
  ClassTaken taken("MurkveilSettings");
  MessageBoxAnswer answer;
  EXPECT_NE(app::Run(app::CommandLine{}), 0);
  EXPECT_NE(answer.Text().find("settings dialog could not be opened"), std::string::npos);
}

}  // namespace
}  // namespace mv::testing
