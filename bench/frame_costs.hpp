#pragma once
// What the vortex benchmarks share: the CPU times they read (their own, and those of two Linux
// processes, the X server and the Wine server, in milliseconds), their sums and their output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// utime + stime of a Linux process in milliseconds, to the 10 ms of its clock ticks; -1 when it
// cannot be read. Read through Wine's Z: drive, not /proc/self: under Wine the server opens files,
// so "self" is the server.
inline double CpuMs(const std::string& pid) {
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

inline double OwnCpuMs() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return -1.0;
  const auto ms = [](FILETIME t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

struct Pids {
  std::string xserver, wineserver;
};

struct Sample {
  double program, xserver, wineserver;
  ULONGLONG wall;
};

inline Sample Now(const Pids& pids) {
  return {OwnCpuMs(), CpuMs(pids.xserver), CpuMs(pids.wineserver), GetTickCount64()};
}

// What one vortex at one size cost over the chunks it ran.
struct Totals {
  double program = 0, xserver = 0, wineserver = 0, wall = 0;
  int frames = 0;

  // Adds a chunk of `frames` measured between the two samples, less `idleMs` of waiting.
  void Add(const Sample& before, const Sample& after, int chunkFrames, double idleMs) {
    program += after.program - before.program;
    xserver += after.xserver - before.xserver;
    wineserver += after.wineserver - before.wineserver;
    wall += static_cast<double>(after.wall - before.wall) - idleMs;
    frames += chunkFrames;
  }
};

// "RESULT <width>x<height> <name> <program> <xserver> <wineserver> <wall> <frames>", in
// milliseconds per frame.
inline void PrintResult(int width, int height, const char* name, const Totals& sum) {
  std::printf("RESULT %dx%d %s %.3f %.3f %.3f %.3f %d\n", width, height, name,
              sum.program / sum.frames, sum.xserver / sum.frames, sum.wineserver / sum.frames,
              sum.wall / sum.frames, sum.frames);
}

// The chunks a benchmark's frames run in at each size, after as many unmeasured ones from the
// start.
constexpr int kChunk = 250;
constexpr int kWarm = 100;

// What both vortex benchmarks are given: "FRAMES XSERVER_PID WINESERVER_PID WxH...".
struct Arguments {
  int frames = 0;
  Pids pids;
  std::vector<std::pair<int, int>> sizes;
};

// False, with a message, when the arguments are wrong or the CPU times cannot be read.
inline bool Parse(int argc, char** argv, const char* program, Arguments& out) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s FRAMES XSERVER_PID WINESERVER_PID WxH...\n", program);
    return false;
  }
  out.frames = std::atoi(argv[1]);
  out.pids = {argv[2], argv[3]};
  for (int i = 4; i < argc; ++i) {
    int width = 0, height = 0;
    if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "%s: not a size: %s\n", program, argv[i]);
      return false;
    }
    out.sizes.emplace_back(width, height);
  }
  if (out.frames <= 0 || OwnCpuMs() < 0 || CpuMs(out.pids.xserver) < 0 ||
      CpuMs(out.pids.wineserver) < 0) {
    std::fprintf(stderr, "%s: cannot read the CPU times\n", program);
    return false;
  }
  return true;
}

}  // namespace bench
