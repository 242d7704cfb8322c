#pragma once
// The system calls the guardians make that tests make fail, and the switch that keeps in-process
// tests from starting guardian processes.
#include <windows.h>

#include "base/scoped_override.hpp"

namespace mv::app {

// Windows' own lock, the call that limits what a started member inherits, and the objects the
// lock's start of its guardians makes.
struct GuardianApi {
  using UpdateAttribute = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                        DWORD_PTR attribute, PVOID value, SIZE_T size,
                                        PVOID previous, PSIZE_T returnSize);
  BOOL(WINAPI* lockWorkStation)() = LockWorkStation;
  UpdateAttribute updateProcThreadAttribute = UpdateProcThreadAttribute;
  HANDLE(WINAPI* createFileMapping)
  (HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
   LPCWSTR name) = CreateFileMappingW;
  LPVOID(WINAPI* mapViewOfFile)
  (HANDLE section, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size) = MapViewOfFile;
  HANDLE(WINAPI* createMutex)
  (LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name) = CreateMutexW;
  HANDLE(WINAPI* createEvent)
  (LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial, LPCWSTR name) = CreateEventW;
  HANDLE(WINAPI* createThread)
  (LPSECURITY_ATTRIBUTES attributes, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID parameter,
   DWORD flags, LPDWORD id) = CreateThread;
};

// The calls in force: the system's unless a test put others in place.
const GuardianApi& GuardianCalls();
// Whether the lock starts guardians at all.
bool GuardiansEnabled();

// These calls in place of the system's (null: the system's) for as long as this lives.
class ScopedGuardianApi : base::ScopedOverride<const GuardianApi*> {
 public:
  explicit ScopedGuardianApi(const GuardianApi* api);
};
// In-process tests run the lock's windows without starting guardian processes: false switches
// the guardians off for as long as this lives.
class ScopedGuardianEnabled : base::ScopedOverride<bool> {
 public:
  explicit ScopedGuardianEnabled(bool enabled);
};

}  // namespace mv::app
