#pragma once
// Starting a member of a guardians' group, the handles a started member accepts as handed over,
// and what a member asks of the processes around it.
#include <windows.h>

#include <cstdint>

#include "base/handles_win.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {

DWORD Self();
bool IsRunning(HANDLE process);
// The process that started `pid`; 0 when it is not found.
DWORD ParentOf(DWORD pid);

// The objects handed over by inheritance: a number of the command line that must be a handle of
// this process, inherited, of this object type ("Section", "Mutant"), never a pseudo-handle.
// Null otherwise.
HANDLE HandedOver(std::uint32_t value, const wchar_t* type);

// A started member, and the job that ends it with its starter until it runs as a member (null
// when none could be made). Nothing started: no process.
struct StartedMember {
  base::ProcessInformation process;
  base::KernelHandle job;
};

// The program file again, in `mode` ("/guard" or "/relock"), handed the roll, its mutex and the
// memory of failed attempts (when there is one) and nothing else, in this process's current
// directory, kept from the user's other programs from its first instruction. Each failing step is
// logged.
StartedMember StartMember(const char* mode, HANDLE roll, HANDLE mutex, HANDLE failures,
                          const winapi::SystemState& state);

}  // namespace mv::app
