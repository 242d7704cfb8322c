// The task log: the entry's exact form, appending, and the failure paths.
#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "win_fixture.hpp"
#include "winapi/log_file.hpp"
#include "winapi/task_log.hpp"

namespace mv::testing {
namespace {

// A fake snapshot listing these names; counts what was taken and released.
std::vector<std::string> g_names;
std::size_t g_next = 0;
int g_open = 0;
bool g_noSnapshot = false;
HANDLE const kSnapshot = reinterpret_cast<HANDLE>(0x5150);

HANDLE WINAPI FakeCreate(DWORD flags, DWORD) {
  if (g_noSnapshot || flags != TH32CS_SNAPPROCESS) return INVALID_HANDLE_VALUE;
  ++g_open;
  return kSnapshot;
}
BOOL WINAPI FakeNext(HANDLE, PROCESSENTRY32W* entry) {
  if (entry->dwSize != sizeof(PROCESSENTRY32W) || g_next >= g_names.size()) return FALSE;
  std::wmemset(entry->szExeFile, L'x', std::size(entry->szExeFile));  // stale units past the NUL
  const std::wstring name = base::Wide(g_names[g_next++]);
  std::wcscpy(entry->szExeFile, name.c_str());
  return TRUE;
}
BOOL WINAPI FakeFirst(HANDLE snapshot, PROCESSENTRY32W* entry) {
  g_next = 0;
  return FakeNext(snapshot, entry);
}
BOOL WINAPI FakeClose(HANDLE h) {
  if (h == kSnapshot) --g_open;
  return TRUE;
}
const winapi::SnapshotApi kFake{FakeCreate, FakeFirst, FakeNext, FakeClose};

class TaskLogTest : public WinTest {
 protected:
  void SetUp() override {
    g_names = {"[System Process]", "", "C:\\windows\\system32\\explorer.exe"};
    g_noSnapshot = false;
    g_open = 0;
    FixClock(2026, 12, 22, 0, 0, 1);
  }
  std::optional<std::string> Log() const { return ReadCurrentDirFile("tasklog.txt"); }

 private:
  winapi::ScopedSnapshotApi fake_{&kFake};
};

// The nameless process (one still being started) has no line: an empty one would end the entry.
constexpr char kEntry[] =
    "\r\n12/22/2026 12:00:01 AM\r\n[System "
    "Process]\r\nC:\\windows\\system32\\explorer.exe\r\n\r\n";

TEST_F(TaskLogTest, WritesOneEntryAndAppendsTheNext) {
  winapi::LogTasks();
  EXPECT_EQ(Log(), kEntry);
  winapi::LogTasks();
  EXPECT_EQ(Log(), std::string(kEntry) + kEntry);
  EXPECT_EQ(g_open, 0);  // every snapshot released
}

TEST_F(TaskLogTest, NamesOutsideTheCodePageAreWrittenWholeInUtf8) {
  // Latin with an accent, Chinese, and a character outside the Basic Multilingual Plane.
  g_names = {"Zo\u00EB's \u674E.exe", "\U0001F512 lock.exe", "plain.exe"};
  winapi::LogTasks();
  EXPECT_EQ(Log(),
            "\r\n12/22/2026 12:00:01 AM\r\nZo\xC3\xAB's \xE6\x9D\x8E.exe\r\n"
            "\xF0\x9F\x94\x92 lock.exe\r\nplain.exe\r\n\r\n");
}

TEST_F(TaskLogTest, NoFirstProcessLeavesTheDateBetweenEmptyLines) {
  g_names.clear();
  winapi::LogTasks();
  EXPECT_EQ(Log(), "\r\n12/22/2026 12:00:01 AM\r\n\r\n");
  EXPECT_EQ(g_open, 0);
}

TEST_F(TaskLogTest, NoSnapshotWritesNothing) {
  g_noSnapshot = true;
  winapi::LogTasks();
  EXPECT_FALSE(Log().has_value());
}

TEST_F(TaskLogTest, AtMidnightTheDateStandsAlone) {
  FixClock(2026, 12, 23);
  g_names = {"a.exe"};
  winapi::LogTasks();
  EXPECT_EQ(Log(), "\r\n12/23/2026\r\na.exe\r\n\r\n");
}

TEST_F(TaskLogTest, UnwritableLogIsSilentAndReleasesTheSnapshot) {
  CreateDirectoryA((currentDir_ + "\\tasklog.txt").c_str(), nullptr);  // cannot be opened as a file
  winapi::LogTasks();
  EXPECT_EQ(g_open, 0);
  RemoveDirectoryA((currentDir_ + "\\tasklog.txt").c_str());
}

TEST_F(TaskLogTest, TheRealSnapshotListsThisProcessAndLeaksNoHandle) {
  const winapi::ScopedSnapshotApi system(nullptr);
  winapi::LogTasks();  // the first call may load what the snapshot needs
  DWORD before = 0, after = 0;
  GetProcessHandleCount(GetCurrentProcess(), &before);
  for (int i = 0; i < 50; ++i) winapi::LogTasks();
  GetProcessHandleCount(GetCurrentProcess(), &after);
  EXPECT_LE(after, before);
  EXPECT_NE(Log().value_or("").find("win_tests.exe"), std::string::npos);
}

}  // namespace
}  // namespace mv::testing
