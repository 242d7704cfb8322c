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
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/flow.hpp"
#include "store/paths.hpp"
#include "store/settings.hpp"
#include "styles/styles.hpp"
#include "styles/vortex_math.hpp"
#include "ui/units.hpp"
#include "ui/window.hpp"

namespace {

using namespace mv;

// utime + stime of a Linux process in milliseconds, to the 10 ms of its clock ticks; -1 when it
// cannot be read.
double CpuMs(const std::string& pid) {
  std::ifstream in("Z:\\proc\\" + pid + "\\stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Fields after the name start with the state (field 3); utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::atoll(field.c_str());
    if (index == 15) stime = std::atoll(field.c_str());
  }
  return (utime + stime) * 10.0;
}

double OwnCpuMs() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return -1.0;
  const auto ms = [](FILETIME t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

struct Sample {
  double program, xserver, wineserver;
  ULONGLONG wall;
};

struct Pids {
  std::string xserver, wineserver;
};

Sample Now(const Pids& pids) {
  return {OwnCpuMs(), CpuMs(pids.xserver), CpuMs(pids.wineserver), GetTickCount64()};
}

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
        ui::TwipsFromPixels(surface.Width(), scale.X),
        ui::TwipsFromPixels(surface.Height(), scale.Y),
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

struct Totals {
  double program = 0, xserver = 0, wineserver = 0, wall = 0;
  int frames = 0;
};

// Frames in one turn of a vortex at one size, after as many unmeasured ones from the start.
constexpr int kChunk = 250;
constexpr int kWarm = 100;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vortex_bench FRAMES XSERVER_PID WINESERVER_PID WxH...\n");
    return 2;
  }
  const int frames = std::atoi(argv[1]);
  const Pids pids{argv[2], argv[3]};
  std::vector<std::pair<int, int>> sizes;
  for (int i = 4; i < argc; ++i) {
    int width = 0, height = 0;
    if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "vortex_bench: not a size: %s\n", argv[i]);
      return 2;
    }
    sizes.emplace_back(width, height);
  }
  if (frames <= 0 || OwnCpuMs() < 0 || CpuMs(pids.xserver) < 0 || CpuMs(pids.wineserver) < 0) {
    std::fprintf(stderr, "vortex_bench: cannot read the CPU times\n");
    return 2;
  }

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
  const int rounds = (frames + kChunk - 1) / kChunk;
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
        RunFrames(kWarm);  // past the start, when every particle is still near the pointer
        const Sample before = Now(pids);
        RunFrames(kChunk);
        Sleep(300);  // the X server finishes what it was sent
        const Sample after = Now(pids);
        Totals& sum = totals[{size, mode}];
        sum.program += after.program - before.program;
        sum.xserver += after.xserver - before.xserver;
        sum.wineserver += after.wineserver - before.wineserver;
        sum.wall += static_cast<double>(after.wall - before.wall - 300);
        sum.frames += kChunk;
      }
    }
  }
  for (std::size_t size = 0; size < sizes.size(); ++size) {
    for (Mode mode : {Mode::Murkveil, Mode::Naive}) {
      const Totals& sum = totals[{size, mode}];
      std::printf("RESULT %dx%d %s %.3f %.3f %.3f %.3f %d\n", sizes[size].first, sizes[size].second,
                  mode == Mode::Murkveil ? "murkveil" : "naive", sum.program / sum.frames,
                  sum.xserver / sum.frames, sum.wineserver / sum.frames, sum.wall / sum.frames,
                  sum.frames);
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
