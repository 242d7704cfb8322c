// The start decision and the ways control leaves the settings dialog, with the real windows.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "app/flow.hpp"
#include "ui/units.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

// Drives the real settings dialog and lock screen through app::Main() and app::LockScreen() and
// checks which of them is open or visible after each way in or out. Open and visible are separate
// states: a dialog that starts the lock at once stays open but hidden. Settings are written before
// Main().Open(), and where a result depends on queued messages, Pump() or the real message loop
// runs before the checks.
class FlowTest : public WinTest {};

struct SetupCase {
  const char* name;
  std::optional<std::string> setup;  // nullopt: no settings file at all
  bool dialogShown;

  // GoogleTest finds this by argument-dependent lookup; without it a failing case would print as
  // raw bytes.
  friend void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }
};

class StartDecisionTest : public FlowTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(StartDecisionTest, SetupDecidesTheFirstWindow) {
  if (GetParam().setup) WriteSetting("Setup", *GetParam().setup);
  app::Main().Open();
  Pump();
  // Holds for both outcomes: the dialog's window exists even when the lock screen is the one
  // shown.
  EXPECT_TRUE(app::Main().IsOpen());
  EXPECT_EQ(app::Main().IsVisible(), GetParam().dialogShown);
  EXPECT_EQ(app::LockScreen().IsVisible(), !GetParam().dialogShown);
}

// "00" counts as zero, so the value is compared as a number, yet "abc" does not pass for zero and
// shows the dialog.
INSTANTIATE_TEST_SUITE_P(
    Values, StartDecisionTest,
    ::testing::Values(SetupCase{"Zero", "0", false}, SetupCase{"ZeroWithLeadingZero", "00", false},
                      SetupCase{"One", "1", true}, SetupCase{"Two", "2", true},
                      SetupCase{"Seven", "7", true}, SetupCase{"Letters", "abc", true},
                      SetupCase{"Empty", "", true}, SetupCase{"NoFile", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowTest, MissingSetupKeyShowsTheDialog) {
  // Writing another key makes the file exist, which sets this case apart from NoFile above.
  WriteSetting("Style", "2");
  app::Main().Open();
  Pump();
  EXPECT_TRUE(app::Main().IsVisible());
  EXPECT_FALSE(app::LockScreen().IsOpen());
}

TEST_F(FlowTest, OkClosesTheDialogAndShowsTheLockScreen) {
  app::Main().Open();
  app::Main().SaveAndClose();
  Pump();
  EXPECT_FALSE(app::Main().IsOpen());
  ASSERT_TRUE(app::LockScreen().IsOpen());
  EXPECT_TRUE(app::LockScreen().IsVisible());
  EXPECT_TRUE(ui::Window::AnyOpen());
}

TEST_F(FlowTest, CancelClosesEveryWindowAndTheLoopEnds) {
  app::Main().Open();
  // Posted, not sent, so the click waits in the queue until the loop below takes it and ends by
  // itself.
  PostMessageA(app::Main().Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(ui::RunMessageLoop(), 0);
  EXPECT_FALSE(ui::Window::AnyOpen());
  EXPECT_FALSE(endedWith_.has_value());  // a normal end, not the unlock's explicit one
}

TEST_F(FlowTest, CloseRequestOnTheDialogEndsTheProgram) {
  app::Main().Open();
  SendMessageA(app::Main().Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(app::Main().IsOpen());
  EXPECT_FALSE(ui::Window::AnyOpen());
}

TEST_F(FlowTest, CloseRequestOnTheHiddenDialogCannotEndTheLock) {
  WriteSetting("Setup", "0");
  app::Main().Open();
  ASSERT_TRUE(app::LockScreen().IsVisible());
  SendMessageA(app::Main().Handle(), WM_CLOSE, 0, 0);
  // The system menu's route to closing, tried besides the direct WM_CLOSE.
  SendMessageA(app::Main().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(app::Main().IsOpen());
  EXPECT_TRUE(app::LockScreen().IsVisible());
}

TEST_F(FlowTest, ClosedWindowOpensAgainThroughTheSameReference) {
  app::Main().Open();
  app::Main().CloseWithoutSaving();
  ASSERT_FALSE(app::Main().IsOpen());
  app::Main().Open();
  EXPECT_TRUE(app::Main().IsOpen());
}

TEST_F(FlowTest, LockScreenCoversTheWholeVirtualScreen) {
  // Two monitors side by side, the second one left of the primary.
  {
    // RECT holds edges, not sizes: -1280 to 1024 is 2304 pixels wide. Show() must run inside this
    // block, while the replacement is in force.
    const ui::ScopedVirtualScreen twoMonitors(RECT{-1280, 0, 1024, 1024});
    app::LockScreen().Show();
  }
  RECT r{};
  GetWindowRect(app::LockScreen().Handle(), &r);
  EXPECT_EQ(r.left, -1280);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 1024);
  const LONG_PTR ex = GetWindowLongPtrA(app::LockScreen().Handle(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);  // out of the taskbar
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so this demands that neither is set.
  EXPECT_FALSE(GetWindowLongPtrA(app::LockScreen().Handle(), GWL_STYLE) & WS_CAPTION);
}

// However the lock comes up, it sees every monitor in its real pixels: per-monitor aware. (Opened
// from the settings dialog's OK, its handler runs with the dialog's system awareness.)
struct LockPathCase {
  const char* name;
  const char* setup;  // "Setup" in the settings file
  std::function<void()> open;
  friend void PrintTo(const LockPathCase& c, std::ostream* os) { *os << c.name; }
};

class LockAwarenessTest : public FlowTest, public ::testing::WithParamInterface<LockPathCase> {};

TEST_P(LockAwarenessTest, TheLockScreenIsPerMonitorAware) {
  if (!DpiAwarenessOf(GetDesktopWindow())) {
    GTEST_SKIP() << "this system has no per-window DPI awareness";
  }
  WriteSetting("SysLock", "0");
  WriteSetting("TaskLog", "0");
  WriteSetting("Setup", GetParam().setup);
  GetParam().open();
  Pump();
  ASSERT_TRUE(app::LockScreen().IsVisible()) << "no lock";
  EXPECT_EQ(DpiAwarenessOf(app::LockScreen().Handle()), kPerMonitorAware);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LockAwarenessTest,
    ::testing::Values(LockPathCase{"Ok", "1",
                                   [] {
                                     app::Main().Open();
                                     SendMessageW(app::Main().Handle(), WM_COMMAND,
                                                  MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                   }},
                      LockPathCase{"SetupZero", "0", [] { app::Main().Open(); }},
                      LockPathCase{"LockNow", "1",
                                   [] {
                                     app::Main().SetStartMode(
                                         settings::SettingsDialog::StartMode::Lock);
                                     app::Main().Open();
                                   }},
                      LockPathCase{"BroughtBack", "1",
                                   [] {
                                     app::BringBack(winapi::SystemState::Unpack(0), nullptr);
                                     app::Main().SetStartMode(
                                         settings::SettingsDialog::StartMode::Lock);
                                     app::Main().Open();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv::testing
