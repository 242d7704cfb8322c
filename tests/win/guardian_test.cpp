// The guardian's watch, with events standing in for the lock's processes, and the system state
// that it keeps across a lock brought back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/guardian.hpp"
#include "win_fixture.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

HANDLE NewEvent(bool set = false) { return CreateEventA(nullptr, TRUE, set, nullptr); }

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 250; ++i) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

std::atomic<int> g_lockWorkStations{0};
BOOL WINAPI CountLockWorkStation() {
  ++g_lockWorkStations;
  return TRUE;
}
const app::GuardianApi kCounter{CountLockWorkStation};

// What the guardian gives back when it gives up, recorded instead of done.
std::vector<UINT> g_spi;
std::vector<BOOL> g_enables;
BOOL WINAPI RecordSpi(UINT action, UINT, PVOID value, UINT) {
  g_spi.push_back(action);
  if (action == SPI_GETSTICKYKEYS) static_cast<STICKYKEYS*>(value)->dwFlags = 0;
  return TRUE;
}
HWND WINAPI SomeTaskbar(LPCWSTR, LPCWSTR) { return reinterpret_cast<HWND>(0x1234); }
BOOL WINAPI RecordEnable(HWND, BOOL enable) {
  g_enables.push_back(enable);
  return TRUE;
}
const winapi::SystemLockApi kRecorder{RecordSpi, SomeTaskbar, RecordEnable};

class GuardianTest : public WinTest {
 protected:
  void SetUp() override {
    g_lockWorkStations = 0;
    g_spi.clear();
    g_enables.clear();
    ended_ = NewEvent();
  }
  void TearDown() override { CloseHandle(ended_); }

  HANDLE ended_ = nullptr;

 private:
  app::ScopedGuardianApi counter_{&kCounter};
  winapi::ScopedSystemLockApi recorder_{&kRecorder};
};

TEST_F(GuardianTest, RightPasswordEndsTheWatchAndBringsNothingBack) {
  int relaunches = 0;
  HANDLE lock = NewEvent();
  SetEvent(ended_);
  SetEvent(lock);  // the lock ends right after it has set the event
  EXPECT_EQ(app::Guard(lock, ended_, [&] { return ++relaunches, NewEvent(); }, {}), 0);
  EXPECT_EQ(relaunches, 0);
  EXPECT_EQ(g_lockWorkStations, 0);
}

TEST_F(GuardianTest, EveryLockThatEndsWithoutThePasswordIsBroughtBack) {
  std::vector<HANDLE> locks{NewEvent()};
  std::atomic<int> relaunches{0};
  std::vector<HANDLE> started;
  for (int i = 0; i < 3; ++i) started.push_back(NewEvent());
  int result = -1;
  std::thread guardian([&] {
    result = app::Guard(locks[0], ended_,
                        [&] { return started[static_cast<std::size_t>(relaunches++)]; }, {});
  });
  // Each lock lives long enough to count as come back, then is killed.
  SetEvent(locks[0]);
  ASSERT_TRUE(WaitFor([&] { return relaunches == 1; }));
  Sleep(1100);
  SetEvent(started[0]);
  ASSERT_TRUE(WaitFor([&] { return relaunches == 2; }));
  SetEvent(ended_);  // the right password in the second lock brought back
  SetEvent(started[1]);
  guardian.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(relaunches, 2);
  EXPECT_EQ(g_lockWorkStations, 0);
  CloseHandle(started[2]);
}

struct GiveUpCase {
  const char* name;
  bool startFails;  // else every lock brought back ends at once
};

class GuardianGivesUp : public GuardianTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GuardianGivesUp, ToWindowsOwnLockAndGivesTheMachineBack) {
  HANDLE lock = NewEvent(true);  // killed
  int relaunches = 0;
  const auto relaunch = [&]() -> HANDLE {
    ++relaunches;
    return GetParam().startFails ? nullptr : NewEvent(true);
  };
  const winapi::SystemState state{true, false, false};  // Sticky Keys' hotkey was on
  EXPECT_NE(app::Guard(lock, ended_, relaunch, state), 0);
  EXPECT_EQ(relaunches, 2);
  EXPECT_EQ(g_lockWorkStations, 1);
  // The flag cleared, the hotkey given back, the taskbar enabled.
  EXPECT_NE(std::find(g_spi.begin(), g_spi.end(), SPI_SETSCREENSAVERRUNNING), g_spi.end());
  EXPECT_NE(std::find(g_spi.begin(), g_spi.end(), SPI_SETSTICKYKEYS), g_spi.end());
  EXPECT_EQ(g_enables, std::vector<BOOL>{TRUE});
}

INSTANTIATE_TEST_SUITE_P(Cases, GuardianGivesUp,
                         ::testing::Values(GiveUpCase{"StartFailsTwice", true},
                                           GiveUpCase{"LockDiesAtOnceTwice", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemStateTest, PacksIntoOneNumberAndBack) {
  for (std::uint32_t packed = 0; packed < 8; ++packed) {
    EXPECT_EQ(winapi::SystemState::Unpack(packed).Pack(), packed);
  }
  EXPECT_TRUE(winapi::SystemState::Unpack(2).filterHotkey);
  EXPECT_FALSE(winapi::SystemState::Unpack(2).stickyHotkey);
}

}  // namespace
}  // namespace mv::testing
