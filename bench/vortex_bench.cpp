// What a frame of the vortex costs on the real lock screen: the CPU time of this program, the X
// server and the Wine server per frame, with the lock screen's own frames and with a naive vortex:
// the same lines, each drawn with its pen selected and put back, then the whole window repainted.
//
// Usage: vortex_bench.exe FRAMES XSERVER_PID WINESERVER_PID WxH...
// The lock screen is made each of the given sizes in turn (as if the display had that size; the
// display itself must be at least the largest), and the two vortices take turns at each: chunk by
// chunk, round after round, so that whatever else the machine does falls on all of them alike.
// The two pids are Linux process ids; their CPU times are read from /proc through Wine's Z: drive
// (not /proc/self for this program: under Wine the server opens files, so "self" is the server).
// Prints one line "RESULT <width>x<height> <murkveil|naive> <program> <xserver> <wineserver> <wall>
// <frames>" per size and vortex, in milliseconds per frame.
#include <windows.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/flow.hpp"
#include "frame_costs.hpp"
#include "store/paths.hpp"
#include "store/settings.hpp"
#include "styles/styles.hpp"
#include "styles/vortex_math.hpp"
#include "ui/units.hpp"
#include "ui/window.hpp"

namespace {

using namespace mv;

using bench::Now;
using bench::Pids;
using bench::Sample;
using bench::Totals;

enum class Mode { Murkveil, Naive };

int g_framesLeft = 0;
Mode g_mode = Mode::Murkveil;
styles::VortexCanvas* g_canvas = nullptr;

void Frame() {
  lock::LockScreen& screen = app::LockScreen();
  if (g_mode == Mode::Murkveil) {
    screen.DrawVortexFrame();
  } else {
    // The scale is asked once, as the lock screen does: asking costs a device context, which is
    // no part of a frame.
    static const ui::TwipScale scale{ui::TwipsPerPixelX(), ui::TwipsPerPixelY()};
    ui::Surface& surface = screen.DrawingSurface();
    screen.Vortex().Frame(
        ui::TwipsFromPixels(surface.Width(), scale.x),
        ui::TwipsFromPixels(surface.Height(), scale.y),
        [&](const styles::VortexLine& line) { g_canvas->Draw(line, surface, scale); });
    InvalidateRect(screen.Handle(), nullptr, FALSE);
  }
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_framesLeft <= 0) return;
  Frame();
  --g_framesLeft;
}

// Runs the frames on a 1 ms timer through the ordinary message loop, as the lock screen's own
// timer would, so painting and the screen updates happen as they do in the program.
void RunFrames(int frames) {
  g_framesLeft = frames;
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
  MSG msg;
  while (g_framesLeft > 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, timer);
  ui::PumpMessages();
}

void Settle() {
  for (int i = 0; i < 20; ++i) {
    ui::PumpMessages();
    Sleep(10);
  }
}

// The vortex from the same start for both modes, the pointer in the middle of the screen.
void StartVortex() {
  lock::LockScreen& screen = app::LockScreen();
  screen.Vortex() = styles::Vortex(styles::UnitRandom(20261222));
  const ui::Surface& surface = screen.DrawingSurface();
  SendMessageA(screen.Handle(), WM_MOUSEMOVE, 0,
               MAKELPARAM(surface.Width() / 2, surface.Height() / 2));
  screen.Vortex().Init();
  screen.ClearSurface();
  Settle();
}

std::string Folder() {
  char base[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  GetTempFileNameA(base, "mvb", 0, path);
  DeleteFileA(path);
  CreateDirectoryA(path, nullptr);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Arguments arguments;
  if (!bench::Parse(argc, argv, "vortex_bench", arguments)) return 2;
  const int frames = arguments.frames;
  const bench::Pids& pids = arguments.pids;
  const std::vector<std::pair<int, int>>& sizes = arguments.sizes;

  // A lock screen that shows black and changes nothing of the system.
  const std::string folder = Folder();
  const store::ScopedProgramFolder inFolder(folder);
  const std::string ini = store::ProgramFile(store::kSettingsFileName);
  const char* const settings[][2] = {
      {"SysLock", "0"}, {"TaskLog", "0"}, {"Cursor", "7"}, {"Style", "2"}};
  for (const auto& [key, value] : settings) {
    WritePrivateProfileStringA(store::kSettingsSection, key, value, ini.c_str());
  }
  app::LockScreen().Show();
  Settle();
  styles::VortexCanvas canvas;
  g_canvas = &canvas;

  std::map<std::pair<std::size_t, Mode>, Totals> totals;
  const int rounds = (frames + bench::kChunk - 1) / bench::kChunk;
  std::optional<ui::ScopedVirtualScreen> screen;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < sizes.size(); ++turn) {
      // Each round starts at another size and swaps which vortex goes first.
      const std::size_t size = (turn + static_cast<std::size_t>(round)) % sizes.size();
      screen.reset();
      screen.emplace(RECT{0, 0, sizes[size].first, sizes[size].second});
      SendMessageA(app::LockScreen().Handle(), WM_DISPLAYCHANGE, 32, 0);
      Settle();
      for (Mode mode : round % 2 ? std::vector{Mode::Naive, Mode::Murkveil}
                                 : std::vector{Mode::Murkveil, Mode::Naive}) {
        g_mode = mode;
        StartVortex();
        RunFrames(bench::kWarm);  // past the start, when every particle is still near the pointer
        const Sample before = Now(pids);
        RunFrames(bench::kChunk);
        Sleep(300);  // the X server finishes what it was sent
        const Sample after = Now(pids);
        totals[{size, mode}].Add(before, after, bench::kChunk, 300);
      }
    }
  }
  for (std::size_t size = 0; size < sizes.size(); ++size) {
    for (Mode mode : {Mode::Murkveil, Mode::Naive}) {
      bench::PrintResult(sizes[size].first, sizes[size].second,
                         mode == Mode::Murkveil ? "murkveil" : "naive", totals[{size, mode}]);
    }
  }
  std::fflush(stdout);
  screen.reset();
  app::ResetForTesting();
  DeleteFileA(ini.c_str());
  DeleteFileA(store::ProgramFile(store::kPasswordFileName).c_str());
  RemoveDirectoryA(folder.c_str());
  return 0;
}
