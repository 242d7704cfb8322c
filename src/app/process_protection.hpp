#pragma once
// The processes of a lock (the lock and its guardians) keep the user's other programs out: Task
// Manager's "End task", taskkill and any program of the same user get no right to end, suspend,
// write into, inject into or copy handles out of them, and no right to change that. An
// administrator's tools (which hold the debug privilege) still can.
#include <windows.h>

#include "base/scoped_override.hpp"

namespace mv::app {

// What Everyone is denied on a process of the lock.
inline constexpr DWORD kDeniedToEveryone =
    PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | PROCESS_VM_WRITE | PROCESS_VM_OPERATION |
    PROCESS_CREATE_THREAD | PROCESS_DUP_HANDLE | PROCESS_SET_INFORMATION;
// What the user (and the owner, in place of the owner's implicit right to rewrite the list) may
// still do: wait for it, ask after it and read it, as the members of the group do of one another.
inline constexpr DWORD kLeftToTheUser = SYNCHRONIZE | READ_CONTROL | PROCESS_QUERY_INFORMATION |
                                        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

// For CreateProcess: a started member has the list from its first instruction. Null when the list
// could not be made (logged); the member is then started as any process is.
SECURITY_ATTRIBUTES* ProtectedProcessAttributes();

// Puts the list on this process; false (logged) when it could not.
bool ProtectThisProcess();

// In-process tests run the lock in the test program, which stays theirs to end: false leaves this
// process's list as it is for as long as this lives.
class ScopedThisProcessProtection : base::ScopedOverride<bool> {
 public:
  explicit ScopedThisProcessProtection(bool protect);
};

}  // namespace mv::app
