// The lock on several monitors, laid out as a user's display settings would lay them out: side by
// side, one at negative coordinates, of different sizes, and switched on or off while locked.
// They run on a desk whose monitors can be laid out (scripts/with-desks.sh's monitor desks: Xorg's
// dummy driver, laid out through xrandr), and skip elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver.hpp"
#include "lock_session.hpp"
#include "picture_files.hpp"
#include "pixels.hpp"

namespace mv::e2e {
namespace {

using pictures::Pattern;

constexpr COLORREF kBlack = RGB(0, 0, 0);
const std::string kPassword = "right";

// A monitor as X places it (never at negative coordinates); the system puts the primary at 0,0.
struct Monitor {
  int width, height, x, y;
};
// The first monitor is the primary.
struct Layout {
  const char* name;
  std::vector<Monitor> monitors;
  friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};

const Layout kOne{"One", {{1024, 768, 0, 0}}};
const Layout kSideBySide{"SideBySide", {{1024, 768, 0, 0}, {1024, 768, 1024, 0}}};
// An 800x600 monitor left of the primary and lower: from -800 to 0, and 300 to 900.
const Layout kLeftAndBelow{"LeftAndBelow", {{1024, 768, 800, 0}, {800, 600, 0, 300}}};
const Layout kDifferentSizes{"DifferentSizes", {{1024, 768, 0, 0}, {800, 600, 1024, 0}}};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  auto& all = *reinterpret_cast<std::vector<RECT>*>(list);
  all.insert(info.dwFlags & MONITORINFOF_PRIMARY ? all.begin() : all.end(), info.rcMonitor);
  return TRUE;
}

// The monitors as the system reports them, the primary first.
std::vector<RECT> SystemMonitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::string Joined(const std::vector<RECT>& rects) {
  std::string text;
  for (const RECT& r : rects) text += (text.empty() ? "" : "; ") + Text(r);
  return text;
}

// The layout's monitors in the system's coordinates, the primary first.
std::vector<RECT> MonitorsOf(const Layout& layout) {
  const Monitor& primary = layout.monitors.front();
  std::vector<RECT> rects;
  for (const Monitor& m : layout.monitors) {
    rects.push_back(
        {m.x - primary.x, m.y - primary.y, m.x - primary.x + m.width, m.y - primary.y + m.height});
  }
  return rects;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT Inset(const RECT& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

class MonitorsTest : public LockSession {
 protected:
  void SetUp() override {
    wchar_t flag[8];
    if (!GetEnvironmentVariableW(L"MURKVEIL_MONITOR_DESK", flag, 8)) {
      GTEST_SKIP() << "the monitors of this desk cannot be laid out";
    }
  }

  // Sets the desk's monitors through xrandr; the system hears of it later.
  static void RunXrandr(const Layout& layout) {
    std::string arguments;
    for (std::size_t i = 0; i < 3; ++i) {
      arguments += " --output DUMMY" + std::to_string(i);
      if (i >= layout.monitors.size()) {
        arguments += " --off";
        continue;
      }
      const Monitor& m = layout.monitors[i];
      arguments += " --mode " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                   " --pos " + std::to_string(m.x) + "x" + std::to_string(m.y) +
                   (i == 0 ? " --primary" : "");
    }
    ChildProcess xrandr;
    ASSERT_TRUE(xrandr.Start("Z:\\usr\\bin\\xrandr", arguments.substr(1), "."));
    // Under Wine a Unix program's handle is signalled before it has run.
    Sleep(200);
  }

  // Lays the desk's monitors out and waits until the system reports them so. Now and then Wine 8
  // missed a layout set just as a test began (Wine's desktop process, which hears of layouts, was
  // perhaps starting): the monitors are then set otherwise and back again, which it hears.
  static void LayOut(const Layout& layout) {
    const std::string wanted = Joined(MonitorsOf(layout));
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) {
        ASSERT_NO_FATAL_FAILURE(RunXrandr(layout.monitors.size() == 1 ? kSideBySide : kOne));
      }
      ASSERT_NO_FATAL_FAILURE(RunXrandr(layout));
      if (WaitUntil([&] { return Joined(SystemMonitors()) == wanted; }, 4s)) return;
    }
    FAIL() << "the system shows " << Joined(SystemMonitors()) << ", not " << wanted;
  }

  // Where the screen shows a window that covers the whole virtual screen, as the lock does: the
  // monitors that show some part of it, and those that show their own part. Windows shows each
  // part on its monitor; Wine 10 shows such a window on the first monitor it covers alone, and
  // there the window's top-left part, so what the lock draws can be judged only where a probe
  // (a window of the test's, each monitor's part in a colour of its own) finds it in place.
  void FindShownMonitors() {
    const std::vector<RECT> all = SystemMonitors();
    const SpanningProbe probe(all);
    WaitUntil(
        [&] {
          ColouredWindow::Pump();
          covered_.clear();
          inPlace_.clear();
          for (std::size_t i = 0; i < all.size(); ++i) {
            const COLORREF seen = PixelAt(Centre(all[i]));
            if (probe.IsPart(seen)) covered_.push_back(all[i]);
            if (seen == SpanningProbe::PartColour(i)) inPlace_.push_back(all[i]);
          }
          return inPlace_.size() == all.size();
        },
        2s);
    // The primary at the least: else the probe found no screen, which is no fault of the lock's.
    ASSERT_FALSE(covered_.empty()) << "no monitor shows a window over the virtual screen";
    if (inPlace_.size() < all.size()) {
      std::printf(
          "[ note     ] of the monitors %s, this system shows a window over the whole "
          "screen on %s, its own part of it on %s\n",
          Joined(all).c_str(), Joined(covered_).c_str(), Joined(inPlace_).c_str());
    }
  }

  // A window over the virtual screen that paints each monitor's part in its own colour.
  class SpanningProbe {
   public:
    explicit SpanningProbe(std::vector<RECT> monitors) {
      parts_ = std::move(monitors);
      WNDCLASSW wc{};
      wc.lpfnWndProc = Paint;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"MurkveilTestSpanningProbe";
      RegisterClassW(&wc);
      const RECT screen = VirtualScreen();
      window_ = CreateWindowExW(0, wc.lpszClassName, L"probe", WS_POPUP | WS_VISIBLE, screen.left,
                                screen.top, screen.right - screen.left, screen.bottom - screen.top,
                                nullptr, nullptr, wc.hInstance, nullptr);
      UpdateWindow(window_);
    }
    SpanningProbe(const SpanningProbe&) = delete;
    SpanningProbe& operator=(const SpanningProbe&) = delete;
    ~SpanningProbe() {
      DestroyWindow(window_);
      ColouredWindow::Pump();
    }
    static COLORREF PartColour(std::size_t i) {
      return RGB(10, 200, 60 + 40 * static_cast<int>(i));
    }
    bool IsPart(COLORREF c) const {
      for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (c == PartColour(i)) return true;
      }
      return false;
    }

   private:
    static LRESULT CALLBACK Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      const RECT screen = VirtualScreen();
      for (std::size_t i = 0; i < parts_.size(); ++i) {
        RECT part = parts_[i];
        OffsetRect(&part, -screen.left, -screen.top);
        HBRUSH brush = CreateSolidBrush(PartColour(i));
        FillRect(dc, &part, brush);
        DeleteObject(brush);
      }
      EndPaint(window, &paint);
      return 0;
    }
    static inline std::vector<RECT> parts_;
    HWND window_ = nullptr;
  };

  // The content of the lock can be judged on no monitor of this layout here.
  bool NothingInPlace() const { return inPlace_.empty(); }

  // Lays out, finds where a spanning window shows, and starts the program locked.
  void LockIn(const Layout& layout, const std::vector<std::string>& settings) {
    ASSERT_NO_FATAL_FAILURE(LayOut(layout));
    ASSERT_NO_FATAL_FAILURE(FindShownMonitors());
    ASSERT_NO_FATAL_FAILURE(Lock(settings));
  }
  void Lock(const std::vector<std::string>& settings) {
    std::vector<std::string> lines{"SysLock=0", "TaskLog=0"};
    lines.insert(lines.end(), settings.begin(), settings.end());
    ASSERT_NO_FATAL_FAILURE(StartLocked(lines, PasswordFileFor(kPassword)));
  }

  // Each of these monitors shows what is expected at each of its points; "" or the last
  // mismatch.
  static std::string MonitorsBecome(const std::vector<RECT>& monitors,
                                    const std::function<COLORREF(int x, int y)>& expected,
                                    Duration timeout = 5s) {
    std::string mismatch;
    WaitUntil(
        [&] {
          for (const RECT& m : monitors) {
            mismatch = FirstMismatch(ScreenShot(m), m, expected);
            if (!mismatch.empty()) return false;
          }
          return true;
        },
        timeout);
    return mismatch;
  }

  std::vector<RECT> covered_, inPlace_;
};

class EveryLayout : public MonitorsTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(EveryLayout, TheLockCoversEveryMonitorAndLoginOpensOnThePrimary) {
  ASSERT_NO_FATAL_FAILURE(LayOut(GetParam()));
  // A window of another program's on each monitor, which the black lock must hide.
  std::vector<std::unique_ptr<ColouredWindow>> others;
  for (const RECT& m : SystemMonitors()) {
    others.push_back(std::make_unique<ColouredWindow>(RGB(200, 40, 120), Inset(m, 40)));
  }
  ASSERT_NO_FATAL_FAILURE(LockIn(GetParam(), {"Style=2"}));
  EXPECT_EQ(Text(RectOf(lock_)), Text(VirtualScreen()));
  EXPECT_EQ(MonitorsBecome(covered_, [](int, int) { return kBlack; }), "");
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(Inside(RectOf(login), SystemMonitors().front()))
      << "\"Login\" at " << Text(RectOf(login)) << ", not on the primary monitor";
  ExpectUnlocks(login, kPassword);
}

INSTANTIATE_TEST_SUITE_P(Monitors, EveryLayout,
                         ::testing::Values(kSideBySide, kLeftAndBelow, kDifferentSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// How long the lock took to cover the virtual screen again after a layout changed, printed: the
// goal is a second, which a timed assertion on these shared machines would only make flaky.
void ExpectCoversAgain(HWND lock, const char* what) {
  const auto from = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntil([&] { return Text(RectOf(lock)) == Text(VirtualScreen()); }, 5s))
      << what << ": the lock at " << Text(RectOf(lock)) << ", the screen " << Text(VirtualScreen());
  std::printf(
      "[ measured ] %s: the lock covered the screen %lld ms after the system reported "
      "the layout\n",
      what,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - from)
                                 .count()));
}

TEST_F(MonitorsTest, AMonitorSwitchedOnOrOffWhileLockedIsCoveredOrDropped) {
  // Where the screen shows the lock once both monitors are on (the probe needs an unlocked
  // screen), and a window of another program's on the monitor that comes, which the lock must
  // hide then.
  ASSERT_NO_FATAL_FAILURE(LayOut(kLeftAndBelow));
  ASSERT_NO_FATAL_FAILURE(FindShownMonitors());
  const ColouredWindow other(RGB(200, 40, 120), Inset(MonitorsOf(kLeftAndBelow).back(), 40));
  ASSERT_NO_FATAL_FAILURE(LayOut(kOne));
  ASSERT_NO_FATAL_FAILURE(Lock({"Style=2"}));
  ASSERT_NO_FATAL_FAILURE(LayOut(kLeftAndBelow));
  ExpectCoversAgain(lock_, "switched on");
  EXPECT_EQ(MonitorsBecome(covered_, [](int, int) { return kBlack; }), "") << "switched on";
  ASSERT_NO_FATAL_FAILURE(LayOut(kOne));
  ExpectCoversAgain(lock_, "switched off");
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ExpectUnlocks(login, kPassword);
}

// The styles that draw over the whole screen, on monitors of different sizes, one of them left
// of the primary in one layout.
class StyleLayout : public MonitorsTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    MonitorsTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(LayOut(GetParam()));
    ASSERT_NO_FATAL_FAILURE(FindShownMonitors());
    if (NothingInPlace()) GTEST_SKIP() << "this system shows no monitor's part of it in place";
  }
};

TEST_P(StyleLayout, TheFrozenDesktopHoldsEveryMonitorPixelForPixel) {
  // A window of another program's on each monitor, gone once the lock is up.
  std::vector<std::unique_ptr<ColouredWindow>> others;
  std::vector<POINT> inside;
  for (const RECT& m : SystemMonitors()) {
    others.push_back(std::make_unique<ColouredWindow>(RGB(200, 40, 120), Inset(m, 100)));
    inside.push_back(Centre(m));
  }
  ASSERT_TRUE(WaitUntil(
      [&] {
        ColouredWindow::Pump();
        return std::all_of(inside.begin(), inside.end(),
                           [](POINT p) { return PixelAt(p) == RGB(200, 40, 120); });
      },
      5s))
      << "the test's windows are not on the screen";
  const ScreenShot before(VirtualScreen());
  ASSERT_NO_FATAL_FAILURE(Lock({"Style=3"}));
  ASSERT_TRUE(program_->WaitForIdle());
  others.clear();
  EXPECT_EQ(MonitorsBecome(inPlace_, [&](int x, int y) { return before.At({x, y}); }), "");
}

TEST_P(StyleLayout, TheTiledPictureFillsEveryMonitor) {
  folder_.Folder().Write("tile.png", pictures::PngFile(37, 23, Pattern));
  ASSERT_NO_FATAL_FAILURE(Lock({"Style=4", "Tile=tile.png"}));
  const RECT screen = VirtualScreen();
  EXPECT_EQ(MonitorsBecome(inPlace_,
                           [&](int x, int y) {
                             return Pattern((x - screen.left) % 37, (y - screen.top) % 23);
                           }),
            "");
}

TEST_P(StyleLayout, TheVortexReachesEveryMonitor) {
  ASSERT_NO_FATAL_FAILURE(Lock({"Style=5"}));
  for (const RECT& m : inPlace_) {
    const POINT centre = Centre(m);
    MoveMouse(centre);
    MoveMouse({centre.x + 1, centre.y});  // a move over the lock screen sets the vortex's centre
    EXPECT_TRUE(WaitUntil(
        [&] {
          const ScreenShot shot(m);
          return shot.Ok() && shot.Pixels() - shot.Count(kBlack) > 50;
        },
        5s))
        << "no vortex on the monitor at " << Text(m);
  }
}

INSTANTIATE_TEST_SUITE_P(Monitors, StyleLayout, ::testing::Values(kLeftAndBelow, kDifferentSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorsTest, TheSettingsDialogOpensOnThePrimary) {
  ASSERT_NO_FATAL_FAILURE(LayOut(kLeftAndBelow));
  Program& program = Start({.settings = std::vector<std::string>{"Setup=1"}, .keyFile = kKeyFile});
  HWND dialog = program.WaitForWindow(Visible(kSettingsDialog));
  ASSERT_NE(dialog, nullptr) << "no settings dialog";
  EXPECT_TRUE(Inside(RectOf(dialog), SystemMonitors().front()))
      << "the settings dialog at " << Text(RectOf(dialog)) << ", not on the primary monitor";
}

}  // namespace
}  // namespace mv::e2e
