#pragma once
// The task log "tasklog.txt" in the current directory: the running processes under a date line.
#include <windows.h>
#include <tlhelp32.h>

#include "base/scoped_override.hpp"

namespace mv::winapi {

// Appends one entry: an empty line, the date and time, one line per process in snapshot order,
// an empty line. Every failure is silent; the snapshot is always released.
void LogTasks();

// The process snapshot calls, replaceable by tests.
struct SnapshotApi {
  HANDLE(WINAPI* create)(DWORD flags, DWORD processId);
  BOOL(WINAPI* first)(HANDLE snapshot, PROCESSENTRY32W* entry);
  BOOL(WINAPI* next)(HANDLE snapshot, PROCESSENTRY32W* entry);
  BOOL(WINAPI* close)(HANDLE handle);
};
// These calls in place of the system's (null: the system's) for as long as this lives.
class ScopedSnapshotApi : base::ScopedOverride<const SnapshotApi*> {
 public:
  explicit ScopedSnapshotApi(const SnapshotApi* api);
};

}  // namespace mv::winapi
