#include "winapi/task_log.hpp"

#include <cstring>
#include <cwchar>
#include <string>

#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "winapi/log_file.hpp"

namespace mv::winapi {
namespace {

const SnapshotApi kSystem{CreateToolhelp32Snapshot, Process32FirstW, Process32NextW, CloseHandle};
const SnapshotApi* g_api = &kSystem;

// A process snapshot, closed through the same calls that made it.
struct SnapshotTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) { return h && g_api->close(h); }
};
using Snapshot = base::Unique<SnapshotTraits>;

}  // namespace

ScopedSnapshotApi::ScopedSnapshotApi(const SnapshotApi* api)
    : ScopedOverride(g_api, api ? api : &kSystem) {}

void LogTasks() {
  const Snapshot snapshot(g_api->create(TH32CS_SNAPPROCESS, 0));
  if (!snapshot || !snapshot.Get()) return;
  PROCESSENTRY32W entry;
  std::memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof entry;
  BOOL more = g_api->first(snapshot.Get(), &entry);

  // One write per entry: a failing file stops the entry at once, with nothing half-written.
  std::string text = "\r\n" + LogTimestamp(LocalNow()) + "\r\n";
  while (more) {
    // A process still being started may have no name yet: an empty line in its place would end
    // the entry early for whoever reads the log.
    const std::size_t length = wcsnlen(entry.szExeFile, MAX_PATH);
    if (length > 0) {
      text += base::Narrow(std::wstring_view(entry.szExeFile, length));
      text += "\r\n";
    }
    more = g_api->next(snapshot.Get(), &entry);
  }
  text += "\r\n";
  AppendToLog(kTaskLog, text);
}

}  // namespace mv::winapi
