// Prints the private bytes (committed private memory, what Windows reports as a process's private
// bytes) of the process that owns the first top-level window of a class, read through the
// system's map of that process's address space.
// Usage: memory_probe.exe WINDOW_CLASS   Prints "<bytes>"; exit code 1 when there is no such
// window.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: memory_probe WINDOW_CLASS\n");
    return 2;
  }
  HWND window = FindWindowA(argv[1], nullptr);
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid)) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process) return 1;
  long long committed = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr;
       VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      committed += static_cast<long long>(region.RegionSize);
    }
    if (static_cast<const char*>(region.BaseAddress) + region.RegionSize < at) break;
  }
  CloseHandle(process);
  std::printf("%lld\n", committed);
  return 0;
}
