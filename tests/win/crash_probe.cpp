// Turns the system lock on the way the lock screen does, then dies of the fault given on its
// command line, as a program with a bug would.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "winapi/system_lock.hpp"

int main(int argc, char** argv) {
  mv::winapi::InstallFatalErrorGuard();
  mv::winapi::BlockSystemKeys();
  mv::winapi::EnableTaskbar(false);
  const char* fault = argc > 1 ? argv[1] : "";
  if (std::strcmp(fault, "access") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (std::strcmp(fault, "throw") == 0) {
    throw std::runtime_error("unexpected");
  } else if (std::strcmp(fault, "abort") == 0) {
    std::abort();
  }
  return 0;
}
