#include <windows.h>

#include "app/command_line.hpp"
#include "app/flow.hpp"
#include "base/utf8.hpp"
#include "store/paths.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR arguments, int) {
  return mv::app::Run(mv::app::ParseCommandLine(arguments ? mv::base::Narrow(arguments) : "",
                                                mv::store::ProgramPath()));
}
