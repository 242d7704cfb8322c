// How long one task-log entry takes on this machine's process list.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "winapi/task_log.hpp"

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 200;
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  const std::string folder = std::string(base) + "murkveil-task-log-bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  SetCurrentDirectoryA(folder.c_str());
  DeleteFileA("tasklog.txt");

  mv::winapi::LogTasks();  // warm up
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < calls; ++i) mv::winapi::LogTasks();
  QueryPerformanceCounter(&end);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA("tasklog.txt", GetFileExInfoStandard, &data);
  const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart);
  std::printf("LogTasks: %d calls, %.3f ms per call, %.1f KiB per entry\n", calls, ms / calls,
              data.nFileSizeLow / 1024.0 / (calls + 1));
  DeleteFileA("tasklog.txt");
  SetCurrentDirectoryA(base);
  RemoveDirectoryA(folder.c_str());
  return 0;
}
