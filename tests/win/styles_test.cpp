// The screen styles on the real lock screen: what lands on its drawing surface, what a bad picture
// file does, and what the vortex costs in GDI objects, handles and repainted area.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/flow.hpp"
#include "base/gdi_win.hpp"
#include "coloured_window.hpp"
#include "lock/preview_window.hpp"
#include "picture_files.hpp"
#include "screen_probe.hpp"
#include "styles/styles.hpp"
#include "styles/vortex_math.hpp"
#include "ui/units.hpp"
#include "win_fixture.hpp"
#include "winapi/capture.hpp"
#include "window_pixels.hpp"

namespace mv::testing {
namespace {

using pictures::Pattern;

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Wine's GetGuiResources always answers 0. Its GDI handles, though, also accept the bare index
// of their table entry, so the objects alive can be counted by asking each index for its type.
long GdiObjectCount() {
  SetLastError(0);
  const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (count != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return static_cast<long>(count);
  long alive = 0;
  for (UINT_PTR index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++alive;
  }
  return alive;
}

// Wine's GetProcessHandleCount answers 0 too. Its handles are small multiples of 4, handed out
// lowest first, so the open ones are counted by asking each of the first few thousand values.
long HandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0)
    return static_cast<long>(count);
  long open = 0;
  for (UINT_PTR value = 4; value < 4 * 16384; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

// Wine's GetProcessMemoryInfo answers 0 private bytes too. What Windows counts there is the
// committed private memory, which the system's map of the address space shows region by region.
long long PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) &&
      counters.PrivateUsage != 0) {
    return static_cast<long long>(counters.PrivateUsage);
  }
  long long committed = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      committed += static_cast<long long>(region.RegionSize);
    }
    if (static_cast<const char*>(region.BaseAddress) + region.RegionSize < at) break;
  }
  return committed;
}

class StylesTest : public WinTest {
 protected:
  void SetUp() override {
    // A quiet lock: no system lock, no task log, the pointer left alone.
    WriteSetting("SysLock", "0");
    WriteSetting("TaskLog", "0");
    WriteSetting("Cursor", "7");
  }
  void Lock(const std::string& style) {
    WriteSetting("Style", style);
    app::LockScreen().Show();
    Pump();
  }
  static ui::Surface& Surface() { return app::LockScreen().DrawingSurface(); }
  static HWND Screen() { return app::LockScreen().Handle(); }
  static void MovePointer(int x, int y) {
    SendMessageA(Screen(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }

  // The decoy picture is 1024X768.BMP whatever this display's size.
  const styles::ScopedDisplaySize display_{{1024, 768}};
};

// ---- the counting helpers themselves: a check that cannot see a leak would prove nothing

TEST_F(StylesTest, ObjectCountsSeeObjectsComeAndGo) {
  const long gdi = GdiObjectCount(), handles = HandleCount();
  const long long memory = PrivateBytes();
  constexpr long long kBlock = 4 << 20;
  {
    base::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, RGB(0, 25, 0)));
    base::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    void* block = VirtualAlloc(nullptr, kBlock, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GdiObjectCount(), gdi + 2);
    EXPECT_EQ(HandleCount(), handles + 1);
    EXPECT_GE(PrivateBytes(), memory + kBlock);
    VirtualFree(block, 0, MEM_RELEASE);
    CloseHandle(event);
  }
  EXPECT_EQ(GdiObjectCount(), gdi);
  EXPECT_EQ(HandleCount(), handles);
  EXPECT_LT(PrivateBytes(), memory + kBlock);
}

// ---- style 1: the decoy picture

struct DecoyCase {
  const char* name;
  std::optional<std::string> file;  // the content of 1024X768.BMP; nullopt: no such file
  bool shown;                       // the 40 x 30 pattern at the top-left
};

void PrintTo(const DecoyCase& c, std::ostream* os) { *os << c.name; }

const std::string kDecoyBmp = pictures::BmpFile(40, 30, Pattern);
const std::string kDecoyPng = pictures::PngFile(40, 30, Pattern);

class DecoyStyle : public StylesTest, public ::testing::WithParamInterface<DecoyCase> {};

TEST_P(DecoyStyle, ShowsThePictureTopLeftOverBlackOrStaysBlack) {
  if (GetParam().file) WriteFile("1024X768.BMP", *GetParam().file);
  Lock("1");
  ASSERT_TRUE(app::LockScreen().IsVisible());
  const auto expected = [&](int x, int y) {
    return GetParam().shown && x < 40 && y < 30 ? Pattern(x, y) : kBlack;
  };
  const Pixels drawn(Surface());
  ASSERT_TRUE(drawn.Ok());
  EXPECT_EQ(FirstMismatch(drawn, expected), "");

  // A clear keeps the background picture.
  app::LockScreen().ClearSurface();
  EXPECT_EQ(FirstMismatch(Pixels(Surface()), expected), "") << "after a clear";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoyStyle,
    ::testing::Values(DecoyCase{"Bmp", kDecoyBmp, true}, DecoyCase{"PngNamedBmp", kDecoyPng, true},
                      DecoyCase{"Missing", std::nullopt, false},
                      DecoyCase{"Empty", std::string(), false},
                      DecoyCase{"TruncatedBmp", kDecoyBmp.substr(0, kDecoyBmp.size() / 2), false},
                      DecoyCase{"HeaderOnlyBmp", kDecoyBmp.substr(0, 54), false},
                      DecoyCase{"TruncatedPng", kDecoyPng.substr(0, kDecoyPng.size() / 2), false},
                      DecoyCase{"NotAPicture", std::string("just some text\r\n"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StylesTest, DecoyPictureLiesUnderTheDrawings) {
  WriteFile("1024X768.BMP", kDecoyBmp);
  Lock("1");
  const RECT square{0, 0, 10, 10};
  FillRect(Surface().Dc(), &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const Pixels drawn(Surface());
  EXPECT_EQ(drawn.At(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(drawn.At(20, 20), Pattern(20, 20));
}

// Every window that shows the decoy names one file for the display's size: the preview, the
// settings dialog, and the lock it brings up by OK or at once ("Setup" 0). Neither size is this
// display's, so a window that asked the display another way would look for another file.
struct DisplayCase {
  const char* name;
  SIZE pixels;
  const char* file;
  const char* setup;  // "1": the lock comes with OK
};
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DecoyForDisplay : public StylesTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DecoyForDisplay, ThePreviewTheSettingsDialogAndTheLockNameOneFile) {
  const DisplayCase& c = GetParam();
  constexpr COLORREF kColour = RGB(200, 40, 120);
  const styles::ScopedDisplaySize display(c.pixels);
  WriteFile(c.file, pictures::BmpFile(40, 30, [&](int, int) { return kColour; }));
  WriteSetting("Style", "1");
  {
    testfiles::ColouredWindow host(RGB(30, 160, 200), RECT{600, 380, 840, 560}, WS_CLIPCHILDREN);
    lock::PreviewWindow preview(host.Handle());
    preview.Open();
    Pump();
    EXPECT_EQ(FirstMismatchIn(WindowPixels(preview.Handle()), RECT{20, 20, 220, 160},
                              [&](int, int) { return kColour; }),
              "")
        << "the preview";
  }
  WriteSetting("Setup", c.setup);
  app::Main().Open();
  Pump();
  EXPECT_EQ(app::Main().DecoyPicture(), c.file);
  if (std::string(c.setup) == "1") {
    SendMessageW(app::Main().Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
  }
  ASSERT_TRUE(app::LockScreen().IsVisible()) << "no lock";
  EXPECT_EQ(
      FirstMismatchIn(Pixels(Surface()), RECT{0, 0, 40, 30}, [&](int, int) { return kColour; }), "")
      << "the lock";
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecoyForDisplay,
                         ::testing::Values(DisplayCase{"LockByOk", {640, 480}, "640X480.BMP", "1"},
                                           DisplayCase{"LockAtOnce", {1366, 768}, "X768.BMP", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Style" changed by hand during a lock: the next activation's style no longer has the decoy
// picture under it, also after a clear.
TEST_F(StylesTest, DecoyPictureGoesWhenTheStyleIsNoLongerTheDecoy) {
  WriteFile("1024X768.BMP", kDecoyBmp);
  Lock("1");
  ASSERT_EQ(Pixels(Surface()).At(20, 20), Pattern(20, 20));
  WriteSetting("Style", "2");
  SendMessageA(app::LockScreen().Handle(), WM_DISPLAYCHANGE, 32, 0);  // draws the style again
  Pump();
  app::LockScreen().ClearSurface();
  EXPECT_EQ(Pixels(Surface()).At(20, 20), kBlack) << "the decoy came back under style 2";
}

// ---- style 3: the desktop copy, taken in strips

struct StripCase {
  const char* name;
  std::function<bool(int)> fails;  // by the strip's number in the run, from 0
  bool anyCopied;                  // some strip shows the screen; else the lock is black
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class DesktopStrips : public StylesTest, public ::testing::WithParamInterface<StripCase> {};

// On a huge screen a copy of it all at once ends the process (and the lock with it): the copy
// comes in strips of a bounded size, and a strip that cannot be had is black, never left open.
TEST_P(DesktopStrips, CoverTheScreenWithTheCopyOrBlack) {
  const COLORREF colour = RGB(200, 40, 120);
  const RECT screen = ui::VirtualScreen();
  const int width = screen.right - screen.left, height = screen.bottom - screen.top;
  testfiles::ColouredWindow other(colour, screen);
  Pump();
  constexpr int kRows = 100;
  struct Strip {
    int top, rows;
    bool copied;
  };
  std::vector<Strip> strips;
  const winapi::ScopedStripCopy inStrips(
      std::int64_t{4} * width * kRows,
      [&](HDC target, int top, int stripWidth, int rows, HDC from, int x, int y) {
        const bool copied = !GetParam().fails(static_cast<int>(strips.size())) &&
                            BitBlt(target, 0, top, stripWidth, rows, from, x, y, SRCCOPY);
        strips.push_back({top, rows, copied});
        return copied;
      });
  Lock("3");
  ASSERT_TRUE(app::LockScreen().IsVisible());
  ASSERT_FALSE(strips.empty());

  // Each copy runs down the screen in strips of at most kRows rows; the last copy fed the lock.
  std::vector<bool> black(static_cast<std::size_t>(height), false);
  int next = 0;
  for (const Strip& strip : strips) {
    if (strip.top == 0) next = 0;
    EXPECT_EQ(strip.top, next);
    EXPECT_LE(strip.rows, kRows);
    EXPECT_GT(strip.rows, 0);
    next = strip.top + strip.rows;
    for (int y = strip.top; y < next && y < height; ++y) {
      black[static_cast<std::size_t>(y)] = !strip.copied;
    }
  }
  EXPECT_EQ(next, height);
  const Pixels drawn(Surface());
  ASSERT_TRUE(drawn.Ok());
  ASSERT_EQ(drawn.Width(), width);
  EXPECT_EQ(
      FirstMismatch(
          drawn, [&](int, int y) { return black[static_cast<std::size_t>(y)] ? kBlack : colour; }),
      "");
  if (!GetParam().anyCopied) {
    EXPECT_EQ(FirstMismatch(drawn, [](int, int) { return kBlack; }), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DesktopStrips,
    ::testing::Values(StripCase{"None", [](int) { return false; }, true},
                      StripCase{"TheThird", [](int strip) { return strip == 2; }, true},
                      StripCase{"TheFirstAndLast",
                                [](int strip) { return strip == 0 || strip == 7; }, true},
                      StripCase{"Every", [](int) { return true; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

class DesktopCopyMoment : public StylesTest, public ::testing::WithParamInterface<bool> {};

// Where the screen is composed, a window's image is on it as soon as the window is shown: the
// copy comes just before. Elsewhere it comes as the lock appears, before the lock has drawn
// anything, which leaves the pixels under it as they were. Either way the lock shows the desktop.
TEST_P(DesktopCopyMoment, TheLockShowsTheDesktopAsItWasWhenItAppeared) {
  const bool composes = GetParam();
  if (!composes && testfiles::ScreenComposesWindows()) {
    GTEST_SKIP() << "this screen is composed: a window that has drawn nothing is not the desktop";
  }
  const COLORREF colour = RGB(200, 40, 120);
  const RECT screen = ui::VirtualScreen();
  testfiles::ColouredWindow other(colour, screen);
  Pump();
  const winapi::ScopedComposition composition(composes);
  std::vector<bool> lockShown;  // at each strip of the copy
  const winapi::ScopedStripCopy inStrips(
      winapi::kStripBytes, [&](HDC target, int top, int width, int rows, HDC from, int x, int y) {
        lockShown.push_back(app::LockScreen().IsVisible());
        return BitBlt(target, 0, top, width, rows, from, x, y, SRCCOPY) != 0;
      });
  Lock("3");
  ASSERT_TRUE(app::LockScreen().IsVisible());
  ASSERT_FALSE(lockShown.empty());
  EXPECT_EQ(std::count(lockShown.begin(), lockShown.end(), !composes),
            static_cast<std::ptrdiff_t>(lockShown.size()))
      << (composes ? "a strip was copied with the lock shown"
                   : "a strip was copied before the lock");
  const Pixels drawn(Surface());
  ASSERT_TRUE(drawn.Ok());
  EXPECT_EQ(FirstMismatch(drawn, [&](int, int) { return colour; }), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopCopyMoment, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Composed" : "NotComposed"; });

// ---- style 4: the tiled picture

TEST_F(StylesTest, TilesCoverTheWholeSurface) {
  // A size that divides neither side of the screen: the last column and row are cut off.
  WriteFile("tile.png", pictures::PngFile(37, 23, Pattern));
  WriteSetting("Tile", "tile.png");
  Lock("4");
  const Pixels drawn(Surface());
  ASSERT_TRUE(drawn.Ok());
  EXPECT_EQ(FirstMismatch(drawn, [](int x, int y) { return Pattern(x % 37, y % 23); }), "");
  EXPECT_EQ(app::LockScreen().Styles().Tiles().Picture().Width(), 37);
  EXPECT_EQ(app::LockScreen().Styles().Tiles().Picture().Height(), 23);
}

TEST_F(StylesTest, TilesCoverADisplayBeyondTheOldSixteenBitLimit) {
  // 2600 pixels are 39000 twips, past the 32767 that once ended the tiling before the first tile.
  const ui::ScopedVirtualScreen wide(RECT{0, 0, 2600, 120});
  WriteFile("tile.bmp", pictures::BmpFile(100, 50, Pattern));
  WriteSetting("Tile", "tile.bmp");
  Lock("4");
  const Pixels drawn(Surface());
  ASSERT_EQ(drawn.Width(), 2600);
  EXPECT_EQ(FirstMismatch(drawn, [](int x, int y) { return Pattern(x % 100, y % 50); }), "");
}

struct TileCase {
  const char* name;
  std::optional<std::string> key;   // the "Tile" setting; nullopt: no such key
  std::optional<std::string> file;  // the content of tile.bmp; nullopt: no such file
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

const std::string kTileBmp = pictures::BmpFile(16, 16, Pattern);

class TileFailure : public StylesTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileFailure, PaintsNothingAndTheLockGoesOn) {
  if (GetParam().key) WriteSetting("Tile", *GetParam().key);
  if (GetParam().file) WriteFile("tile.bmp", *GetParam().file);
  Lock("4");
  EXPECT_TRUE(app::LockScreen().IsVisible());
  EXPECT_EQ(FirstMismatch(Pixels(Surface()), [](int, int) { return kBlack; }), "");
  // Still a working lock screen: a key brings up the unlock dialog.
  SendMessageA(Screen(), WM_CHAR, 'x', 0);
  Pump();
  EXPECT_TRUE(app::Login().IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Files, TileFailure,
                         ::testing::Values(TileCase{"NoTileKey", std::nullopt, kTileBmp},
                                           TileCase{"MissingFile", "tile.bmp", std::nullopt},
                                           TileCase{"EmptyFile", "tile.bmp", std::string()},
                                           TileCase{"TruncatedFile", "tile.bmp",
                                                    kTileBmp.substr(0, kTileBmp.size() / 3)},
                                           TileCase{"NotAPicture", "tile.bmp",
                                                    std::string("BM not really")}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- style 5: the vortex

TEST_F(StylesTest, PointerMovesSetTheVortexCentreInTwipsWhateverTheStyle) {
  Lock("2");
  MovePointer(512, 384);
  const styles::VortexState& state = app::LockScreen().Vortex().State();
  EXPECT_EQ(state.centreX, 7680);
  EXPECT_EQ(state.centreY, 5760);
  EXPECT_EQ(state.minX, 6144);
  EXPECT_EQ(state.maxX, 9216);
  EXPECT_EQ(state.minY, 4608);
  EXPECT_EQ(state.maxY, 6912);
  EXPECT_EQ(state.radius, 5760);
}

TEST(VortexCanvas, DrawsWithinThePenOfTheLineItReturnsAndTheEraseLeavesBlack) {
  ui::Surface surface;
  ASSERT_TRUE(surface.Resize(200, 100));
  const styles::VortexCanvas canvas;
  const ui::TwipScale scale{15.0, 15.0};
  struct Case {
    const char* name;
    styles::VortexLine line;  // twips
    bool drawn;
  };
  const Case cases[] = {
      {"line", {150, 150, 1500, 1200, 10}, true},
      {"steep", {2700, 1350, 2400, 150, 3}, true},
      // A particle that stands still shows as a dot, though a wide pen may draw no line of no
      // length.
      {"dot", {1500, 750, 1500, 750, 1}, true},
      {"cut by the edge", {2850, 1350, 3300, 1800, 5}, true},
      {"wholly outside", {-3000, -1500, -150, -150, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface.Clear();
    const std::optional<styles::PixelLine> line = canvas.Draw(c.line, surface, scale);
    // The tightest boxes: as many pieces as the line has steps that help.
    std::vector<styles::PixelBox> boxes;
    if (line) styles::AddSegmentBoxes(line->from, line->to, canvas.kPenWidth, 0, boxes);
    const auto inBoxes = [&](int x, int y) {
      return std::any_of(boxes.begin(), boxes.end(), [&](const styles::PixelBox& b) {
        return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
      });
    };
    const styles::Rgb rgb = styles::LevelColour(c.line.level);
    const COLORREF green = RGB(rgb.red, rgb.green, rgb.blue);
    const Pixels drawn(surface);
    ASSERT_TRUE(drawn.Ok());
    long greens = 0;
    std::string stray;
    for (int y = 0; y < drawn.Height(); ++y) {
      for (int x = 0; x < drawn.Width(); ++x) {
        const COLORREF at = drawn.At(x, y);
        if (at == kBlack) continue;
        if (at != green || !inBoxes(x, y)) {
          stray = Text(at) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
        ++greens;
      }
    }
    EXPECT_EQ(stray, "");
    EXPECT_EQ(greens > 0, c.drawn);
    EXPECT_EQ(line.has_value(), c.drawn);

    styles::VortexLine erase = c.line;
    erase.level = 0;
    canvas.Draw(erase, surface, scale);
    EXPECT_EQ(FirstMismatch(Pixels(surface), [](int, int) { return kBlack; }), "")
        << "after the erase";
  }
}

TEST_F(StylesTest, VortexFrameRepaintsOnlyWhatItDrew) {
  // A fixed pattern: the program's own seed varies from run to run, and about one run in ten drew a
  // frame whose lines alone spanned more than the quarter of the window that this bound allows.
  app::LockScreen().Vortex() = styles::Vortex(styles::UnitRandom(1));
  Lock("5");
  ASSERT_TRUE(app::LockScreen().vortexTimer_.Enabled());
  MovePointer(300, 200);
  app::LockScreen().Vortex().Init();
  const COLORREF mark = RGB(255, 0, 255);
  base::GdiObject<HBRUSH> markBrush(CreateSolidBrush(mark));
  const RECT all{0, 0, Surface().Width(), Surface().Height()};
  const long windowArea = static_cast<long>(all.right) * all.bottom;
  for (int frame = 0; frame < 40; ++frame) {
    Pump();  // paints what is pending; a timer tick may draw a frame too
    // Marks the window behind the surface's back: whatever the frame repaints loses the mark.
    FillRect(base::WindowDc(Screen()).Get(), &all, markBrush.Get());
    const Pixels before(Surface());
    app::LockScreen().DrawVortexFrame();
    EXPECT_FALSE(GetUpdateRect(Screen(), nullptr, FALSE))
        << "frame " << frame << " asks for a repaint";
    const Pixels after(Surface());
    const WindowPixels shown(Screen());
    ASSERT_TRUE(shown.Ok());
    long changed = 0, repainted = 0;
    for (int y = 0; y < after.Height(); ++y) {
      for (int x = 0; x < after.Width(); ++x) {
        const bool drawn = after.At(x, y) != before.At(x, y);
        changed += drawn;
        if (shown.At(x, y) == mark) {
          ASSERT_FALSE(drawn) << "frame " << frame << ": (" << x << "," << y << ") not shown";
          continue;
        }
        ++repainted;
        ASSERT_EQ(shown.At(x, y), after.At(x, y))
            << "frame " << frame << " at (" << x << "," << y << ")";
      }
    }
    EXPECT_LT(repainted, windowArea / 4) << "frame " << frame << " repaints most of the window";
    if (frame > 0) {
      EXPECT_GT(changed, 0) << "frame " << frame << " drew nothing";
    }
  }
}

// Sent in groups or all at once, every drawn rectangle reaches the window as the surface holds
// it, and nothing but the surface is copied.
TEST_F(StylesTest, DrawnRectanglesReachTheWindowExactlyWhateverTheGroups) {
  constexpr COLORREF kMark = RGB(255, 0, 255);
  testfiles::ColouredWindow window(kMark, RECT{0, 0, 400, 300});
  WriteFile("pattern.bmp", pictures::BmpFile(400, 300, Pattern));
  const ui::Picture pattern = ui::Picture::Load(Path("pattern.bmp"));
  ui::Surface surface;
  ASSERT_TRUE(surface.Resize(400, 300));
  surface.SetBackground(pattern.Bitmap());
  std::vector<RECT> scattered, apart;
  for (int i = 0; i < 60; ++i) {
    const int x = (i * 97) % 380, y = (i * 61) % 280;
    scattered.push_back(RECT{x, y, x + 3 + i % 17, y + 2 + i % 13});
  }
  // Far apart on both axes: the box around any two costs more than copying both and a box more.
  for (int i = 0; i < 5; ++i) apart.push_back(RECT{i * 75, i * 55, i * 75 + 10, i * 55 + 10});
  struct Case {
    const char* name;
    const std::vector<RECT>& rects;
    bool alone;  // no two can be copied as one
  };
  // Every rectangle its own send, groups, and one send.
  for (const Case& c : {Case{"scattered", scattered, false}, Case{"far apart", apart, true}})
    for (std::int64_t sendCost :
         {std::int64_t{0}, styles::DrawnRects::kSendCost, std::int64_t{1} << 40}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", send cost " << sendCost);
      const std::vector<RECT>& rects = c.rects;
      const RECT all{0, 0, 400, 300};
      base::GdiObject<HBRUSH> mark(CreateSolidBrush(kMark));
      FillRect(base::WindowDc(window.Handle()).Get(), &all, mark.Get());
      styles::DrawnRects drawn(sendCost);
      for (const RECT& rect : rects) drawn.Add(rect);
      drawn.Show(window.Handle(), surface);
      const WindowPixels shown(window.Handle());
      ASSERT_TRUE(shown.Ok());
      // Neighbours may be copied as one box: beyond the rectangles the window shows the mark or
      // the surface.
      std::string wrong;
      long beyond = 0;
      for (int y = 0; y < all.bottom && wrong.empty(); ++y) {
        for (int x = 0; x < all.right; ++x) {
          const POINT at{x, y};
          const bool drawn = std::any_of(rects.begin(), rects.end(),
                                         [&](const RECT& rect) { return PtInRect(&rect, at); });
          const COLORREF c = shown.At(x, y);
          beyond += !drawn && c != kMark;
          if (c != Pattern(x, y) && (drawn || c != kMark)) {
            wrong = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + Text(c);
            break;
          }
        }
      }
      EXPECT_EQ(wrong, "");
      if (c.alone) {
        EXPECT_EQ(beyond, 0) << "rectangles far apart were copied as one";
      }
    }
}

TEST_F(StylesTest, VortexDrawsOnlyBlackAndTheTenGreens) {
  Lock("5");
  MovePointer(512, 384);
  app::LockScreen().Vortex().Init();
  for (int frame = 0; frame < 300; ++frame) {
    app::LockScreen().DrawVortexFrame();
    if (frame == 150) MovePointer(100, 650);  // a centre off the middle stretches the levels
  }
  const Pixels drawn(Surface());
  std::set<int> levels;
  std::string stray;
  for (int y = 0; y < drawn.Height() && stray.empty(); ++y) {
    for (int x = 0; x < drawn.Width(); ++x) {
      const COLORREF c = drawn.At(x, y);
      if (c == kBlack) continue;
      const int green = GetGValue(c);
      if (GetRValue(c) != 0 || GetBValue(c) != 0 || green % 25 != 0) {
        stray = Text(c) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        break;
      }
      levels.insert(green / 25);
    }
  }
  EXPECT_EQ(stray, "");
  EXPECT_GE(levels.size(), 3u) << "the lines show hardly any levels";
}

TEST_F(StylesTest, TenThousandFramesMakeNoGdiObjectHandleOrMemory) {
  Lock("5");
  MovePointer(512, 384);
  app::LockScreen().Vortex().Init();
  for (int frame = 0; frame < 100; ++frame) app::LockScreen().DrawVortexFrame();
  Pump();
  const long gdi = GdiObjectCount(), handles = HandleCount();
  const long long memory = PrivateBytes();
  ASSERT_GT(gdi, 0);
  ASSERT_GT(memory, 0);
  for (int frame = 1; frame <= 10000; ++frame) {
    app::LockScreen().DrawVortexFrame();
    if (frame % 100 == 0) ui::PumpMessages();  // the repaints run too
    if (frame % 2500 == 0) MovePointer(100 + frame / 50, 600 - frame / 50);
  }
  Pump();
  EXPECT_LE(GdiObjectCount(), gdi);
  EXPECT_LE(HandleCount(), handles);
  // Room for the heap's own bookkeeping; 16 bytes kept per frame would be 160 KiB.
  EXPECT_LE(PrivateBytes(), memory + 64 * 1024) << "private bytes before: " << memory;
}

}  // namespace
}  // namespace mv::testing
