// Failures nobody is told of leave a line in the file MURKVEIL_LOG names: what failed and the
// system's error, never what was typed; and a guardian that cannot be started is tried again after
// a pause that grows.
#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "app/flow.hpp"
#include "app/guardian.hpp"
#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "store/settings.hpp"
#include "ui/tick_clock.hpp"
#include "win_fixture.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

constexpr char kLogName[] = "murkveil.log";

class DiagnosticTest : public WinTest {
 public:
  using WinTest::Pump;

 protected:
  DiagnosticTest() { SetEnvironmentVariableW(L"MURKVEIL_LOG", base::Wide(Path(kLogName)).c_str()); }
  ~DiagnosticTest() override { SetEnvironmentVariableW(L"MURKVEIL_LOG", nullptr); }
  std::string Log() const { return ReadFile(kLogName).value_or(""); }
  static int LinesWith(const std::string& log, const std::string& text) {
    int lines = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++lines;
    return lines;
  }
};

// Each forced failure, and the words its line must hold: what failed, then the system's error.
struct FailureCase {
  const char* name;
  std::function<void(DiagnosticTest&, const std::string& folder, const std::string& current)> fail;
  std::function<std::string(const std::string& folder, const std::string& current)> what;
  const char* error;

  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class SilentFailures : public DiagnosticTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SilentFailures, LeaveOneLineOfWhatFailedAndTheSystemsErrorAndNothingTyped) {
  GetParam().fail(*this, folder_, currentDir_);
  const std::string log = Log();
  const std::string what = GetParam().what(folder_, currentDir_) + ": ";
  ASSERT_EQ(LinesWith(log, what), 1) << log;
  const auto from = log.find(what), to = log.find("\r\n", from);
  ASSERT_NE(to, std::string::npos) << log;
  EXPECT_NE(log.substr(from, to - from).find(GetParam().error), std::string::npos) << log;
  // The line opens with the time in UTC and the process: 2026-12-24 23:59:01.042 UTC murkveil 42:
  const auto opens = log.rfind('\n', from);
  const std::string line = log.substr(opens == std::string::npos ? 0 : opens + 1);
  const std::string stamp = line.substr(0, 23);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const char expected = std::string("    -  -     :  :  .   ")[i];
    if (expected == ' ' && i != 10) {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << line;
    } else {
      EXPECT_EQ(stamp[i], expected) << line;
    }
  }
  EXPECT_EQ(line.substr(23, line.find(what) - 23),
            " UTC murkveil " + std::to_string(GetCurrentProcessId()) + ": ");
  EXPECT_EQ(log.find("Secret-typed-42"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentFailures,
    ::testing::Values(
        FailureCase{"SettingsWrite",
                    [](DiagnosticTest&, const std::string& folder, const std::string&) {
                      const store::ScopedProgramFolder missing(folder + "\\missing");
                      store::WriteSetting(store::kStyle, 3);
                    },
                    [](const std::string& folder, const std::string&) {
                      return "settings: writing to " + folder + "\\missing\\vantor.ini";
                    },
                    "(error "},
        // A folder where the failed-attempt log would be: a wrong password is refused, and what
        // was typed goes nowhere.
        FailureCase{"FailedAttemptLog",
                    [](DiagnosticTest&, const std::string&, const std::string& current) {
                      const std::string blocker = current + "\\incorrect.txt";
                      ASSERT_TRUE(CreateDirectoryW(base::Wide(blocker).c_str(), nullptr));
                      ASSERT_EQ(store::SaveStoredPassword("right"), store::SaveResult::Saved);
                      app::LockScreen().Show();
                      DiagnosticTest::Pump();
                      SendMessageA(app::LockScreen().Handle(), WM_CHAR, 'x', 0);
                      DiagnosticTest::Pump();
                      SetWindowTextW(app::Login().passwordBox_.Handle(), L"Secret-typed-42");
                      app::Login().TryUnlock();
                      DiagnosticTest::Pump();
                      EXPECT_TRUE(app::LockScreen().IsVisible());
                      RemoveDirectoryW(base::Wide(blocker).c_str());
                    },
                    [](const std::string&, const std::string& current) {
                      return "log: opening " + current + "\\incorrect.txt";
                    },
                    "(error 5)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The call that limits what a started member inherits fails: nothing is started (a start without
// it would hand the child every inheritable handle), each try is logged, and the guardians are
// tried again after 1, then 2 seconds.
int g_limitCalls = 0;
BOOL WINAPI FailingLimit(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T, PVOID,
                         PSIZE_T) {
  ++g_limitCalls;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
BOOL WINAPI NoWindowsLock() { return FALSE; }

int ChildProcesses() {
  const base::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int children = 0;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId()) ++children;
  }
  return children;
}

TEST_F(DiagnosticTest, AGuardianThatCannotStartIsLoggedAndTriedAgainAfterAGrowingPause) {
  const app::GuardianApi api{NoWindowsLock, FailingLimit};
  const app::ScopedGuardianApi fake(&api);
  std::uint64_t now = 50'000;
  const ui::ScopedTickClock clock([&now] { return now; });
  const int children = ChildProcesses();

  app::GuardGroup group;
  ASSERT_TRUE(group.Create(winapi::SystemState{}, nullptr));
  // The time after the first failure each look is at, and the tries made so far (two guardians).
  const struct {
    std::uint64_t at;
    int tries;
  } looks[] = {{0, 2}, {999, 2}, {1000, 4}, {2999, 4}, {3000, 6}, {6999, 6}, {7000, 8}};
  for (const auto& look : looks) {
    now = 50'000 + look.at;
    group.StartMissingMembers();
    EXPECT_EQ(g_limitCalls, look.tries) << "at " << look.at << " ms";
  }
  EXPECT_EQ(ChildProcesses(), children) << "a member was started without its list of handles";
  const std::string log = Log();
  EXPECT_EQ(
      LinesWith(log, "guardian: UpdateProcThreadAttribute(PROC_THREAD_ATTRIBUTE_HANDLE_LIST): "), 8)
      << log;
  EXPECT_EQ(LinesWith(log, "(error 87)\r\n"), 8) << log;
  group.End(app::GroupEnd::Unlocked);
}

// Each step of the lock's start of its guardians, failing once: the failure is logged, nothing
// tends the guardians yet, and the whole start is tried again after a second, when it goes through.
int g_stepFailures = 0;
bool FailNow() {
  if (g_stepFailures <= 0) return false;
  --g_stepFailures;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}
HANDLE WINAPI FailingMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                             DWORD high, DWORD low, LPCWSTR name) {
  return FailNow() ? nullptr : CreateFileMappingW(file, attributes, protect, high, low, name);
}
LPVOID WINAPI FailingView(HANDLE section, DWORD access, DWORD high, DWORD low, SIZE_T size) {
  return FailNow() ? nullptr : MapViewOfFile(section, access, high, low, size);
}
HANDLE WINAPI FailingMutex(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name) {
  return FailNow() ? nullptr : CreateMutexW(attributes, owned, name);
}
HANDLE WINAPI FailingEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial,
                           LPCWSTR name) {
  return FailNow() ? nullptr : CreateEventW(attributes, manual, initial, name);
}
HANDLE WINAPI FailingThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack,
                            LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                            LPDWORD id) {
  return FailNow() ? nullptr : CreateThread(attributes, stack, start, parameter, flags, id);
}

struct StartStepCase {
  const char* name;
  void (*fail)(app::GuardianApi& api);
  const char* logged;
  friend void PrintTo(const StartStepCase& c, std::ostream* os) { *os << c.name; }
};

class GuardStartStep : public DiagnosticTest,
                       public ::testing::WithParamInterface<StartStepCase> {};

TEST_P(GuardStartStep, IsLoggedAndTheStartTriedAgainAfterASecond) {
  // No member is ever started: the call that limits what it would inherit fails.
  app::GuardianApi api{NoWindowsLock, FailingLimit};
  GetParam().fail(api);
  const app::ScopedGuardianApi fake(&api);
  const app::ScopedGuardianEnabled guardians(true);
  std::atomic<std::uint64_t> now{50'000};
  const ui::ScopedTickClock clock([&now] { return now.load(); });
  g_stepFailures = 1;
  {
    app::GuardLink link;
    EXPECT_FALSE(link.Start(winapi::SystemState{}, nullptr));
    EXPECT_FALSE(link.Tending());
    EXPECT_EQ(LinesWith(Log(), GetParam().logged), 1) << Log();
    EXPECT_NE(Log().find("(error 8)"), std::string::npos) << Log();
    now += 999;
    EXPECT_FALSE(link.KeepStarting()) << "tried again before its pause was over";
    EXPECT_FALSE(link.Tending());
    now += 1;
    EXPECT_TRUE(link.KeepStarting());
    EXPECT_TRUE(link.Tending());
    EXPECT_EQ(LinesWith(Log(), GetParam().logged), 1) << Log();
    link.Release();
  }
  EXPECT_EQ(g_stepFailures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GuardStartStep,
    ::testing::Values(
        StartStepCase{"Roll", [](app::GuardianApi& a) { a.createFileMapping = FailingMapping; },
                      "guardian: CreateFileMapping for the roll: "},
        StartStepCase{"RollView", [](app::GuardianApi& a) { a.mapViewOfFile = FailingView; },
                      "guardian: MapViewOfFile of the roll: "},
        StartStepCase{"Mutex", [](app::GuardianApi& a) { a.createMutex = FailingMutex; },
                      "guardian: CreateMutex for the roll: "},
        StartStepCase{"StopEvent", [](app::GuardianApi& a) { a.createEvent = FailingEvent; },
                      "guardian: CreateEvent to stop the lock's tending: "},
        StartStepCase{"Thread", [](app::GuardianApi& a) { a.createThread = FailingThread; },
                      "guardian: CreateThread to tend the guardians: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv::testing
