#include <windows.h>

#include "app/command_line.hpp"
#include "app/flow.hpp"
#include "app/process_protection.hpp"
#include "base/utf8.hpp"
#include "store/decisions.hpp"
#include "store/paths.hpp"
#include "store/settings.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR arguments, int) {
  const mv::app::CommandLine commandLine = mv::app::ParseCommandLine(
      arguments ? mv::base::Narrow(arguments) : "", mv::store::ProgramPath());
  // A start straight to the lock keeps other programs from ending it from the first moment
  // (guardians and locks brought back have it already, from the start that made them); a start
  // that shows the settings dialog first is kept so as its lock comes up.
  if (mv::app::StartsLocked(commandLine.mode) ||
      (commandLine.mode == mv::app::Mode::Default &&
       mv::store::StartFromSetting(mv::store::ReadSetting(mv::store::kSetup)) ==
           mv::store::StartAction::ShowLockScreen)) {
    mv::app::ProtectThisProcess();
  }
  return mv::app::Run(commandLine);
}
