#pragma once
// The three windows of the program, each reached through one reference that creates it on first
// use, and the way control passes between them.
#include <windows.h>

#include <functional>

#include "app/command_line.hpp"
#include "base/scoped_override.hpp"
#include "lock/failure_memory.hpp"
#include "lock/lock_screen.hpp"
#include "lock/login.hpp"
#include "settings/settings_dialog.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {

settings::SettingsDialog& Main();
lock::LockScreen& LockScreen();
lock::Login& Login();
// The failed attempts of this run's lock.
lock::FailureMemory& Failures();

// A whole run as the command line asks: a line it cannot follow is refused first; the preview
// needs neither the scramble key nor the settings dialog; everything else checks the key, opens
// the settings dialog and handles messages until no window is left. Returns the exit code.
int Run(const CommandLine& commandLine);

// A lock brought back in place of a killed one, once its group is joined (a /relock run) or as
// in-process tests hand it over: the system state and the memory of failed attempts (a handle this
// process holds, or null) its group kept; the lock it then shows goes on from there.
void BringBack(const winapi::SystemState& state, HANDLE failures);

// Ending the program at once. In-process tests put a recorder here for as long as this lives.
using Ender = std::function<void(int exitCode)>;
class ScopedEnder : base::ScopedOverride<Ender> {
 public:
  explicit ScopedEnder(Ender ender);
};

// Destroys the three windows without their handlers, so a test starts from nothing.
void ResetForTesting();

}  // namespace mv::app
