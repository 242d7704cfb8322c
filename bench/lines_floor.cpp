// The floor for a vortex frame: the least a program can do to show the vortex's lines. The same
// particles and rules as the lock screen's vortex, from the same start, each line drawn with a
// 2-pixel pen by Polyline into a top-down DIB, and each line's box then copied to a full-screen
// window; "bare" draws the same lines and copies nothing (what the drawing alone costs). Frames run
// on a 1 ms timer through the message loop, as bench/vortex_bench.cpp runs the lock screen's.
//
// Usage: lines_floor.exe FRAMES XSERVER_PID WINESERVER_PID WxH...
// Prints "RESULT <width>x<height> <floor|bare> <program> <xserver> <wineserver> <wall> <frames>"
// per size and mode, in milliseconds per frame; bench/vortex.sh sets it beside the lock screen's.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "frame_costs.hpp"
#include "styles/vortex_math.hpp"
#include "ui/units.hpp"

namespace {

using namespace mv;

constexpr int kPenWidth = 2;
struct Floor {
  HWND window = nullptr;
  HDC dc = nullptr;  // the DIB's
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int width = 0, height = 0;
  std::array<HPEN, 11> pens{};
  bool copy = true;
  int framesLeft = 0;
  std::vector<RECT> boxes;
  styles::Vortex vortex{styles::UnitRandom(20261222)};
};

Floor g;

void MakeSurface(int width, int height) {
  if (g.dc) {
    SelectObject(g.dc, g.oldBitmap);
    DeleteObject(g.bitmap);
    DeleteDC(g.dc);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  g.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  g.dc = CreateCompatibleDC(nullptr);
  g.oldBitmap = SelectObject(g.dc, g.bitmap);
  g.width = width;
  g.height = height;
  SetWindowPos(g.window, HWND_TOPMOST, 0, 0, width, height, SWP_NOACTIVATE);
  InvalidateRect(g.window, nullptr, FALSE);
}

void Frame() {
  const double scale = 15.0;  // twips per pixel at 96 dots per inch, the lock screen's too
  const HGDIOBJ oldPen = SelectObject(g.dc, g.pens[0]);
  HPEN selected = g.pens[0];
  const RECT all{0, 0, g.width, g.height};
  g.boxes.clear();
  g.vortex.Frame(
      ui::TwipsFromPixels(g.width, scale), ui::TwipsFromPixels(g.height, scale),
      [&](const styles::VortexLine& line) {
        const int x1 = ui::PixelsFromTwips(line.x1, scale),
                  y1 = ui::PixelsFromTwips(line.y1, scale);
        int x2 = ui::PixelsFromTwips(line.x2, scale);
        const int y2 = ui::PixelsFromTwips(line.y2, scale);
        RECT box{std::min(x1, x2) - kPenWidth, std::min(y1, y2) - kPenWidth,
                 std::max(x1, x2) + kPenWidth + 1, std::max(y1, y2) + kPenWidth + 1};
        if (!IntersectRect(&box, &box, &all)) return;
        const HPEN pen = g.pens[static_cast<std::size_t>(std::clamp(line.level, 0, 10))];
        if (pen != selected) SelectObject(g.dc, selected = pen);
        if (x1 == x2 && y1 == y2) ++x2;
        const POINT ends[2] = {{x1, y1}, {x2, y2}};
        Polyline(g.dc, ends, 2);
        g.boxes.push_back(box);
      });
  SelectObject(g.dc, oldPen);
  if (!g.copy) return;
  const HDC target = GetDC(g.window);
  for (const RECT& box : g.boxes) {
    BitBlt(target, box.left, box.top, box.right - box.left, box.bottom - box.top, g.dc, box.left,
           box.top, SRCCOPY);
  }
  ReleaseDC(g.window, target);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g.framesLeft <= 0) return;
  Frame();
  --g.framesLeft;
}

void RunFrames(int frames) {
  g.framesLeft = frames;
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
  MSG msg;
  while (g.framesLeft > 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  KillTimer(nullptr, timer);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void Settle() {
  MSG msg;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

// The lock screen's start: the same seed, the pointer in the middle, a black surface.
void StartVortex() {
  g.vortex = styles::Vortex(styles::UnitRandom(20261222));
  const double scale = 15.0;
  const std::int32_t width = ui::TwipsFromPixels(g.width, scale),
                     height = ui::TwipsFromPixels(g.height, scale);
  g.vortex.SetCentre(ui::TwipsFromPixels(g.width / 2, scale),
                     ui::TwipsFromPixels(g.height / 2, scale), {width, height, width, height});
  g.vortex.Init();
  const RECT all{0, 0, g.width, g.height};
  FillRect(g.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InvalidateRect(g.window, nullptr, FALSE);
  Settle();
}

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(window, &paint);
    const RECT& r = paint.rcPaint;
    if (g.dc)
      BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, g.dc, r.left, r.top,
             SRCCOPY);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Arguments arguments;
  if (!bench::Parse(argc, argv, "lines_floor", arguments)) return 2;
  const int frames = arguments.frames;
  const bench::Pids& pids = arguments.pids;
  const std::vector<std::pair<int, int>>& sizes = arguments.sizes;
  for (int level = 0; level < 11; ++level) {
    const styles::Rgb colour = styles::LevelColour(level);
    g.pens[static_cast<std::size_t>(level)] =
        CreatePen(PS_SOLID, kPenWidth, RGB(colour.red, colour.green, colour.blue));
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LinesFloor";
  RegisterClassA(&wc);
  g.window =
      CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "LinesFloor", "", WS_POPUP, 0, 0,
                      sizes[0].first, sizes[0].second, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(g.window, SW_SHOW);

  std::map<std::pair<std::size_t, bool>, bench::Totals> totals;
  const int rounds = (frames + bench::kChunk - 1) / bench::kChunk;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < sizes.size(); ++turn) {
      const std::size_t size = (turn + static_cast<std::size_t>(round)) % sizes.size();
      MakeSurface(sizes[size].first, sizes[size].second);
      Settle();
      for (bool copy : round % 2 ? std::vector{false, true} : std::vector{true, false}) {
        g.copy = copy;
        StartVortex();
        RunFrames(bench::kWarm);
        const bench::Sample before = bench::Now(pids);
        RunFrames(bench::kChunk);
        Sleep(300);  // the X server finishes what it was sent
        totals[{size, copy}].Add(before, bench::Now(pids), bench::kChunk, 300);
      }
    }
  }
  for (std::size_t size = 0; size < sizes.size(); ++size) {
    for (bool copy : {true, false}) {
      bench::PrintResult(sizes[size].first, sizes[size].second, copy ? "floor" : "bare",
                         totals[{size, copy}]);
    }
  }
  std::fflush(stdout);
  return 0;
}
