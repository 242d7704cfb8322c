// What the locked screen shows in each style, judged by the pixels on the screen: the decoy
// picture, black, the frozen desktop, the tiled picture and the vortex that follows the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver.hpp"
#include "e2e_fixture.hpp"
#include "picture_files.hpp"
#include "pixels.hpp"

namespace mv::e2e {
namespace {

using pictures::DecoyName;
using pictures::Pattern;

constexpr COLORREF kBlack = RGB(0, 0, 0);

class StylesTest : public ProgramTest {
 protected:
  // A lock straight away, changing nothing of the system and hiding the pointer.
  Program& Lock(const std::string& style, std::vector<std::string> more = {}) {
    more.insert(more.end(), {"Setup=0", "SysLock=0", "TaskLog=0", "Style=" + style});
    Program& program = Start({.settings = more});
    lock_ = program.WaitForWindow(Visible(kLockScreenWindow));
    EXPECT_NE(lock_, nullptr) << "no lock screen";
    return program;
  }

  // Waits until the whole screen matches; returns the last mismatch, "" when it matched.
  static std::string ScreenBecomes(const std::function<COLORREF(int x, int y)>& expected,
                                   Duration timeout = 5s) {
    const RECT screen = VirtualScreen();
    std::string mismatch;
    WaitUntil(
        [&] {
          mismatch = FirstMismatch(ScreenShot(screen), screen, expected);
          return mismatch.empty();
        },
        timeout);
    return mismatch;
  }

  HWND lock_ = nullptr;
};

// ---- style 1, the decoy picture, and a picture file that cannot be read

struct DecoyCase {
  const char* name;
  std::string file;
};

void PrintTo(const DecoyCase& c, std::ostream* os) { *os << c.name; }

class DecoyStyle : public StylesTest, public ::testing::WithParamInterface<DecoyCase> {};

TEST_P(DecoyStyle, ShowsThePictureTopLeftAndBlackBeyond) {
  folder_.Folder().Write(DecoyName(), GetParam().file);
  Lock("1");
  ASSERT_NE(lock_, nullptr);
  EXPECT_EQ(ScreenBecomes([](int x, int y) { return x < 40 && y < 30 ? Pattern(x, y) : kBlack; }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Files, DecoyStyle,
                         ::testing::Values(DecoyCase{"Bmp", pictures::BmpFile(40, 30, Pattern)},
                                           DecoyCase{"Png", pictures::PngFile(40, 30, Pattern)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadPictureCase {
  const char* name;
  const char* style;
  std::string file;  // the decoy picture for style 1, the tile for style 4
};

void PrintTo(const BadPictureCase& c, std::ostream* os) { *os << c.name; }

const std::string kPictureBmp = pictures::BmpFile(40, 30, Pattern);

class BadPicture : public StylesTest, public ::testing::WithParamInterface<BadPictureCase> {};

TEST_P(BadPicture, LeavesTheLockBlackAndTheProgramRunning) {
  const bool decoy = std::string(GetParam().style) == "1";
  folder_.Folder().Write(decoy ? DecoyName() : "tile.bmp", GetParam().file);
  Program& program = Lock(GetParam().style, {"Tile=tile.bmp"});
  ASSERT_NE(lock_, nullptr);
  EXPECT_EQ(ScreenBecomes([](int, int) { return kBlack; }), "");
  Sleep(500);
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(IsShown(lock_));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPicture,
    ::testing::Values(BadPictureCase{"TruncatedDecoy", "1",
                                     kPictureBmp.substr(0, kPictureBmp.size() / 2)},
                      BadPictureCase{"EmptyDecoy", "1", ""},
                      BadPictureCase{"TruncatedTile", "4", kPictureBmp.substr(0, 60)},
                      BadPictureCase{"EmptyTile", "4", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- styles 2 and 7: black

class BlackStyle : public StylesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BlackStyle, ShowsABlackScreen) {
  // A decoy picture that a wrong style would show.
  folder_.Folder().Write(DecoyName(), kPictureBmp);
  Lock(GetParam());
  ASSERT_NE(lock_, nullptr);
  EXPECT_EQ(ScreenBecomes([](int, int) { return kBlack; }), "");
}

INSTANTIATE_TEST_SUITE_P(Styles, BlackStyle, ::testing::Values("2", "7"),
                         [](const auto& info) { return std::string("Style") + info.param; });

// ---- style 3: the frozen desktop

TEST_F(StylesTest, CaptureShowsTheScreenAsItWasBeforeTheLockAfterItsWindowHasGone) {
  const COLORREF colour = RGB(200, 40, 120);
  const RECT area{120, 90, 420, 290};
  ColouredWindow other(colour, area);
  ASSERT_TRUE(WaitUntil(
      [&] {
        ColouredWindow::Pump();
        return FirstMismatch(ScreenShot(area), area, [&](int, int) { return colour; }).empty();
      },
      5s))
      << "the other program's window is not on the screen";
  const ScreenShot before(VirtualScreen());
  const auto asBefore = [&](int x, int y) { return before.At({x, y}); };

  Program& program = Lock("3", {"Cancel=1"});
  ASSERT_NE(lock_, nullptr);
  // Once the lock has drawn itself, the other window goes behind it; the copy keeps it, and it
  // was taken as the lock window appeared, not from it, else it would show the black lock window.
  // (Gone sooner, it may leave the screen before the lock is on the X server, and rightly be
  // missing from the copy.)
  ASSERT_TRUE(program.WaitForIdle());
  other.Destroy();
  EXPECT_EQ(ScreenBecomes(asBefore), "") << "after the lock";

  // A cancelled unlock: the copy comes back, without the unlock dialog in it.
  ASSERT_TRUE(PressKey(lock_, 'X'));
  HWND login = program.WaitForWindow(Visible(WithCaption("Login")));
  ASSERT_NE(login, nullptr) << "no unlock dialog";
  ASSERT_TRUE(ClickOn(ChildWithText(login, "Cancel")));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(login); }, 5s));
  EXPECT_EQ(ScreenBecomes(asBefore), "") << "after a cancelled unlock";
  EXPECT_TRUE(program.Running());
}

// ---- style 4: the tiled picture

TEST_F(StylesTest, TilesRepeatThePictureAcrossTheWholeScreen) {
  folder_.Folder().Write("tile.png", pictures::PngFile(37, 23, Pattern));
  Lock("4", {"Tile=tile.png"});
  ASSERT_NE(lock_, nullptr);
  const RECT screen = VirtualScreen();
  EXPECT_EQ(ScreenBecomes([&](int x, int y) {
              return Pattern((x - screen.left) % 37, (y - screen.top) % 23);
            }),
            "");
}

// ---- style 5: the vortex

// Where the darkest greens (level 1: within a fifth of the radius of the centre) lie, gathered
// over a few screenshots; nullopt when none was seen.
std::optional<POINT> DarkestGreensCentre(int shots) {
  const RECT screen = VirtualScreen();
  double sumX = 0, sumY = 0;
  long count = 0;
  for (int i = 0; i < shots; ++i) {
    const ScreenShot shot(screen);
    for (int y = screen.top; y < screen.bottom; ++y) {
      for (int x = screen.left; x < screen.right; ++x) {
        if (shot.At({x, y}) == RGB(0, 25, 0)) {
          sumX += x;
          sumY += y;
          ++count;
        }
      }
    }
    Sleep(30);
  }
  if (count == 0) return std::nullopt;
  return POINT{static_cast<LONG>(sumX / count), static_cast<LONG>(sumY / count)};
}

TEST_F(StylesTest, VortexDrawsOnlyTheTenGreensOnBlackAndFollowsThePointer) {
  const RECT screen = VirtualScreen();
  const POINT first{screen.left + 250, screen.top + 250};
  MoveMouse(first);
  Program& program = Lock("5");
  ASSERT_NE(lock_, nullptr);
  MoveMouse({first.x + 1, first.y});  // a move over the lock screen sets the centre

  std::set<int> levels;
  std::string stray;
  for (int i = 0; i < 10 && stray.empty(); ++i) {
    const ScreenShot shot(screen);
    ASSERT_TRUE(shot.Ok());
    for (int y = screen.top; y < screen.bottom && stray.empty(); ++y) {
      for (int x = screen.left; x < screen.right; ++x) {
        const COLORREF c = shot.At({x, y});
        if (c == kBlack) continue;
        if (GetRValue(c) != 0 || GetBValue(c) != 0 || GetGValue(c) % 25 != 0) {
          stray = Text(c) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
          break;
        }
        levels.insert(GetGValue(c) / 25);
      }
    }
    Sleep(50);
  }
  EXPECT_EQ(stray, "");
  EXPECT_GE(levels.size(), 3u) << "hardly any green on the screen";

  const auto closeTo = [](std::optional<POINT> seen, POINT pointer) {
    return seen && std::hypot(seen->x - pointer.x, seen->y - pointer.y) < 120;
  };
  EXPECT_TRUE(closeTo(DarkestGreensCentre(15), POINT{first.x + 1, first.y}))
      << "not around the pointer";
  const POINT second{screen.right - 250, screen.bottom - 200};
  MoveMouse(second);
  // The particles near the old centre stream away within a moment.
  EXPECT_TRUE(WaitUntil([&] { return closeTo(DarkestGreensCentre(15), second); }, 5s))
      << "did not follow the pointer";
  EXPECT_TRUE(program.Running());
}

}  // namespace
}  // namespace mv::e2e
