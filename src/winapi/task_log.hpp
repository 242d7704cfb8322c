#pragma once
// The task log "tasklog.txt" in the current directory: the running processes under a date line.
#include <windows.h>
#include <tlhelp32.h>

namespace mv::winapi {

// Appends one entry: an empty line, the date and time, one line per process in snapshot order,
// an empty line. Every failure is silent; the snapshot is always released.
void LogTasks();

// The process snapshot calls, replaceable by tests.
struct SnapshotApi {
  HANDLE(WINAPI* create)(DWORD flags, DWORD processId);
  BOOL(WINAPI* first)(HANDLE snapshot, PROCESSENTRY32* entry);
  BOOL(WINAPI* next)(HANDLE snapshot, PROCESSENTRY32* entry);
  BOOL(WINAPI* close)(HANDLE handle);
};
void SetSnapshotApiForTesting(const SnapshotApi* api);

}  // namespace mv::winapi
