// The preview of the chosen style inside another window: what each style draws at the preview's
// size, and that the preview goes with that window. (The window here is the test's own; under Wine
// a child of another process's window shows nothing on the screen, see docs/wine-notes.md.)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "coloured_window.hpp"
#include "lock/preview_window.hpp"
#include "picture_files.hpp"
#include "styles/decoy_math.hpp"
#include "ui/units.hpp"
#include "ui/window.hpp"
#include "win_fixture.hpp"
#include "window_pixels.hpp"

namespace mv::testing {
namespace {

using pictures::Pattern;
using testfiles::ColouredWindow;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kWidth = 240, kHeight = 180;

// The decoy picture: four blocks of one colour each.
COLORREF Quarters(int x, int y, int width, int height) {
  static constexpr COLORREF kColours[4] = {RGB(250, 30, 30), RGB(30, 250, 30), RGB(30, 30, 250),
                                           RGB(250, 250, 30)};
  return kColours[(x * 2 / width) + 2 * (y * 2 / height)];
}

class PreviewTest : public WinTest {
 protected:
  // The preview in a window of the test's own, drawn and on the screen.
  void Open(const std::string& style) {
    WriteSetting("Style", style);
    host_ = std::make_unique<ColouredWindow>(
        RGB(30, 160, 200), RECT{600, 380, 600 + kWidth, 380 + kHeight}, WS_CLIPCHILDREN);
    preview_ = std::make_unique<lock::PreviewWindow>(host_->Handle());
    preview_->Open();
    Pump();
  }
  void TearDown() override {
    preview_.reset();
    host_.reset();
  }

  // The first point of the area that the preview shows in another colour than `expected`, or "".
  std::string Mismatch(const RECT& area, const std::function<COLORREF(int, int)>& expected) const {
    return FirstMismatchIn(WindowPixels(preview_->Handle()), area, expected);
  }

  static constexpr RECT kAll{0, 0, kWidth, kHeight};
  std::unique_ptr<ColouredWindow> host_;
  std::unique_ptr<lock::PreviewWindow> preview_;
};

TEST_F(PreviewTest, ChildCoversTheClientAreaAndTakesNothing) {
  Open("2");
  const HWND child = preview_->Handle();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), host_->Handle());
  EXPECT_TRUE(IsWindowVisible(child));
  RECT rect{};
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left, 600);
  EXPECT_EQ(rect.top, 380);
  EXPECT_EQ(rect.right - rect.left, kWidth);
  EXPECT_EQ(rect.bottom - rect.top, kHeight);
  // No lock of any kind: the preview is not the foreground, nor topmost, and changed no file.
  EXPECT_NE(GetForegroundWindow(), child);
  EXPECT_FALSE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(ReadFile("vantor.dat").has_value()) << "the password file was made";
  EXPECT_FALSE(ScreenSaverRunning());
  EXPECT_EQ(Mismatch(kAll, [](int, int) { return kBlack; }), "");
}

TEST_F(PreviewTest, DecoyPictureIsStretchedOverThePreview) {
  HDC screen = GetDC(nullptr);
  const std::string name =
      styles::BuildDecoyPictureName(GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES));
  ReleaseDC(nullptr, screen);
  WriteFile(name, pictures::BmpFile(40, 30, [](int x, int y) { return Quarters(x, y, 40, 30); }));
  Open("1");
  // The middle of each quarter of the preview; the edges between them are blended.
  for (const RECT block : {RECT{20, 15, 100, 75}, RECT{140, 15, 220, 75}, RECT{20, 105, 100, 165},
                           RECT{140, 105, 220, 165}}) {
    EXPECT_EQ(Mismatch(block, [](int x, int y) { return Quarters(x, y, kWidth, kHeight); }), "");
  }
}

TEST_F(PreviewTest, FrozenDesktopIsTheWholeScreenShrunk) {
  const RECT screen = ui::VirtualScreen();
  const int width = screen.right - screen.left;
  const COLORREF colour = RGB(220, 120, 20);
  ColouredWindow scene(colour, {screen.left, screen.top, screen.left + width / 3, screen.bottom});
  Pump();
  Open("3");
  scene.Destroy();
  Pump();
  EXPECT_EQ(Mismatch({4, 4, kWidth / 3 - 4, kHeight - 4}, [&](int, int) { return colour; }), "");
  // Beside it, above the preview's own window, the empty desktop.
  EXPECT_EQ(Mismatch({kWidth / 3 + 4, 4, kWidth - 4, 40}, [](int, int) { return kBlack; }), "");
}

TEST_F(PreviewTest, TilesKeepTheirNaturalSize) {
  WriteSetting("Tile", "tile.png");
  WriteFile("tile.png", pictures::PngFile(37, 23, Pattern));
  Open("4");
  EXPECT_EQ(Mismatch(kAll, [](int x, int y) { return Pattern(x % 37, y % 23); }), "");
}

TEST_F(PreviewTest, VortexStreamsFromTheMiddleOfThePreview) {
  Open("5");
  std::set<int> levels;
  long sumX = 0, sumY = 0, darkest = 0;
  std::vector<COLORREF> first, last;
  for (int frame = 0; frame < 20; ++frame) {
    Sleep(30);
    Pump();
    const WindowPixels shown(preview_->Handle());
    ASSERT_TRUE(shown.Ok());
    last.clear();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF c = shown.At(x, y);
        last.push_back(c);
        if (c == kBlack) continue;
        ASSERT_TRUE(GetRValue(c) == 0 && GetBValue(c) == 0 && GetGValue(c) % 25 == 0)
            << Text(c) << " at (" << x << "," << y << ")";
        levels.insert(GetGValue(c) / 25);
        if (GetGValue(c) == 25) sumX += x, sumY += y, ++darkest;
      }
    }
    if (first.empty()) first = last;
  }
  EXPECT_GE(levels.size(), 3u) << "hardly any green";
  EXPECT_NE(first, last) << "the vortex stands still";
  ASSERT_GT(darkest, 0) << "no darkest green near the centre";
  EXPECT_NEAR(static_cast<double>(sumX) / darkest, kWidth / 2.0, 25.0);
  EXPECT_NEAR(static_cast<double>(sumY) / darkest, kHeight / 2.0, 25.0);
}

TEST_F(PreviewTest, GoesWithItsWindowAndTheProgramWithIt) {
  Open("5");
  ASSERT_TRUE(preview_->IsOpen());
  host_->Destroy();
  Pump();
  EXPECT_FALSE(preview_->IsOpen());
  EXPECT_FALSE(ui::Window::AnyOpen());
}

}  // namespace
}  // namespace mv::testing
