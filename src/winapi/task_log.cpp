#include "winapi/task_log.hpp"

#include <cstring>
#include <string>

#include "winapi/log_file.hpp"

namespace mv::winapi {
namespace {

static_assert(sizeof(PROCESSENTRY32) == 296, "the ANSI process entry");

constexpr char kTaskLog[] = "tasklog.txt";

const SnapshotApi kSystem{CreateToolhelp32Snapshot, Process32First, Process32Next, CloseHandle};
const SnapshotApi* g_api = &kSystem;

}  // namespace

ScopedSnapshotApi::ScopedSnapshotApi(const SnapshotApi* api)
    : ScopedOverride(g_api, api ? api : &kSystem) {}

void LogTasks() {
  HANDLE snapshot = g_api->create(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE || !snapshot) return;
  PROCESSENTRY32 entry;
  std::memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof entry;
  BOOL more = g_api->first(snapshot, &entry);

  // One write per entry: a failing file stops the entry at once, with nothing half-written.
  std::string text = "\r\n" + LogTimestamp(LocalNow()) + "\r\n";
  while (more) {
    text.append(entry.szExeFile, strnlen(entry.szExeFile, sizeof entry.szExeFile));
    text += "\r\n";
    more = g_api->next(snapshot, &entry);
  }
  text += "\r\n";
  AppendToFile(kTaskLog, text);
  g_api->close(snapshot);
}

}  // namespace mv::winapi
