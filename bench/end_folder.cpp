// Ends every process whose program file lies in a folder (a lock, the guardian beside it, a lock
// it brought back), so that a benchmark's next start finds none of them.
// Usage: end_folder.exe FOLDER   Exit code 1 when some process is still there after 10 s.
#include <cstdio>

#include "folder_processes.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: end_folder FOLDER\n");
    return 2;
  }
  return mv::folders::EndProcessesInFolder(argv[1], std::chrono::seconds(10)) ? 0 : 1;
}
