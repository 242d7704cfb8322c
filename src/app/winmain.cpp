#include <windows.h>

#include "app/command_line.hpp"
#include "app/flow.hpp"
#include "store/paths.hpp"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
  return mv::app::Run(
      mv::app::ParseCommandLine(arguments ? arguments : "", mv::store::ProgramPath()));
}
