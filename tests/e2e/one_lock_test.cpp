// One lock per logon session, whatever another program did first: a name of the kind an earlier
// version took, made before the program and closed to everyone; a window of the lock's class in
// another program; the program folder reached under another name, or a copy in another folder;
// the guardians' own command lines forged. And no lock at all with a password nobody can type.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "folder_link.hpp"
#include "lock_session.hpp"

namespace mv::e2e {
namespace {

const std::string kPassword = "owner's";

// The name an earlier version took for a folder's lock: FNV-1a of its long path in upper case.
std::string EarlierLockName(const std::string& folder) {
  char full[MAX_PATH * 2], longPath[MAX_PATH * 2];
  GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  const DWORD n = GetLongPathNameA(full, longPath, sizeof longPath);
  std::string path = n ? std::string(longPath, n) : std::string(full);
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  CharUpperBuffA(path.data(), static_cast<DWORD>(path.size()));
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("Local\\Murkveil.Lock.") + hex;
}

class OneLockTest : public LockSession {
 protected:
  static Launch Prepared(const std::string& setup, const std::string& arguments,
                         const std::string& programFile = "murkveil.exe") {
    return {.settings = With(kQuietLock, setup),
            .keyFile = kKeyFile,
            .passwordFile = PasswordFileFor(kPassword),
            .arguments = arguments,
            .programFile = programFile};
  }
  void CopyProgramAs(const std::string& name) const {
    ASSERT_TRUE(CopyFileA(folder_.ExePath().c_str(), folder_.Folder().File(name).c_str(), TRUE));
  }
  // The lock that is up unlocks as always, and nothing of the program stays or comes back.
  void ExpectTheLockUnlocksForGood() {
    HWND login = OpenDialog();
    ASSERT_NE(login, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
    EXPECT_FALSE(HappensWithin([&] { return LockScreenProcess(folder_.Folder()) != 0; }, 2s))
        << "a lock came back after the right password";
  }
};

// ---- what another program made first stops no lock

struct SquatCase {
  const char* name;
  bool window;  // a window of the lock's class; else the earlier version's name
  const char* setup;
  const char* arguments;
  const char* programFile;
  enum { Locks, SettingsAlone, SettingsThenOk } outcome;
  friend void PrintTo(const SquatCase& c, std::ostream* os) { *os << c.name; }
};

class SquatTest : public OneLockTest, public ::testing::WithParamInterface<SquatCase> {};

TEST_P(SquatTest, TheProgramDoesAsAlways) {
  const SquatCase& c = GetParam();
  Attacker squatter;
  ASSERT_TRUE(squatter.Start(c.window ? std::string("lockwindow")
                                      : "squat " + EarlierLockName(folder_.Folder().Path())));
  if (std::string(c.programFile) != "murkveil.exe") {
    ASSERT_NO_FATAL_FAILURE(CopyProgramAs(c.programFile));
  }
  Start(Prepared(c.setup, c.arguments, c.programFile));
  if (c.outcome != SquatCase::Locks) {
    HWND dialog = program_->WaitForWindow(Visible(kSettingsDialog));
    ASSERT_NE(dialog, nullptr) << "no settings dialog";
    if (c.outcome == SquatCase::SettingsAlone) {
      ASSERT_TRUE(ClickOn(ChildWithText(dialog, "Cancel")));
      EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
      return;
    }
    ASSERT_TRUE(ClickOn(ChildWithText(dialog, "OK")));
  }
  ASSERT_NO_FATAL_FAILURE(WaitForLock()) << "no lock";
  ASSERT_NO_FATAL_FAILURE(ExpectTheLockUnlocksForGood());
}

INSTANTIATE_TEST_SUITE_P(
    Squats, SquatTest,
    ::testing::Values(
        SquatCase{"NameThenLockNow", false, "Setup=1", "/s", "murkveil.exe", SquatCase::Locks},
        SquatCase{"NameThenStartWithSetupZero", false, "Setup=0", "", "murkveil.exe",
                  SquatCase::Locks},
        SquatCase{"NameThenScreenSaver", false, "Setup=1", "/s", "murkveil.scr", SquatCase::Locks},
        SquatCase{"NameThenSettingsAlone", false, "Setup=0", "/c", "murkveil.exe",
                  SquatCase::SettingsAlone},
        SquatCase{"NameThenOkOfTheSettings", false, "Setup=1", "", "murkveil.exe",
                  SquatCase::SettingsThenOk},
        SquatCase{"WindowThenLockNow", true, "Setup=1", "/s", "murkveil.exe", SquatCase::Locks},
        SquatCase{"WindowThenSettingsAlone", true, "Setup=0", "/c", "murkveil.exe",
                  SquatCase::SettingsAlone}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a second start while locked, from the folder under another name or from another folder

struct SecondStartCase {
  const char* name;
  bool throughLink;  // else a copy of the program in a folder of its own
  const char* arguments;
  friend void PrintTo(const SecondStartCase& c, std::ostream* os) { *os << c.name; }
};

class SecondStartTest : public OneLockTest,
                        public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(SecondStartTest, ShowsNothingAndTheLockThatIsUpStillUnlocks) {
  const SecondStartCase& c = GetParam();
  Start(Prepared("Setup=0", ""));
  ASSERT_NO_FATAL_FAILURE(WaitForLock());
  std::optional<ProgramFolder> other;
  std::string exe;
  if (c.throughLink) {
    const std::string link = folder_.CurrentDir().File("program");
    if (!folders::MakeFolderLink(link, folder_.Folder().Path())) {
      GTEST_SKIP() << "no symbolic link can be made here";
    }
    exe = link + "\\murkveil.exe";
  } else {
    other.emplace();
    other->WriteSettings(With(kQuietLock, "Setup=0"));
    other->WriteKeyFile(kKeyFile);
    other->WritePasswordFile(PasswordFileFor("another"));
    exe = other->ExePath();
  }
  Program second(folder_);
  ASSERT_TRUE(second.ChildProcess::Start(exe, c.arguments, folder_.CurrentDir().Path()));
  WindowWatch anyWindow(second, [](HWND) { return true; });
  EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(anyWindow.Seen()) << "the second start showed a window";
  EXPECT_TRUE(IsShown(lock_));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s))
      << "the lock that is up is no longer active";
  ASSERT_NO_FATAL_FAILURE(ExpectTheLockUnlocksForGood());
}

INSTANTIATE_TEST_SUITE_P(Starts, SecondStartTest,
                         ::testing::Values(SecondStartCase{"SettingsThroughALink", true, "/c"},
                                           SecondStartCase{"LockThroughALink", true, "/s"},
                                           SecondStartCase{"SetupThroughALink", true, ""},
                                           SecondStartCase{"SettingsFromAnotherFolder", false,
                                                           "/c"},
                                           SecondStartCase{"LockFromAnotherFolder", false, "/s"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two locks started together, from two folders: one gives way, and the other is a lock like any.
TEST_F(OneLockTest, TwoLocksStartedTogetherLeaveOneThatUnlocks) {
  ProgramFolder other;
  other.WriteSettings(With(kQuietLock, "Setup=0"));
  other.WriteKeyFile(kKeyFile);
  other.WritePasswordFile(PasswordFileFor(kPassword));
  Program second(other);
  Start(Prepared("Setup=0", "/s"));
  ASSERT_TRUE(second.Start("/s"));
  const auto locks = [&] {
    return (LockScreenProcess(folder_.Folder()) != 0 ? 1 : 0) +
           (LockScreenProcess(other.Folder()) != 0 ? 1 : 0);
  };
  ASSERT_TRUE(
      WaitUntil([&] { return locks() == 1 && !HappensWithin([&] { return locks() != 1; }, 2s); },
                kStartTimeout))
      << locks() << " locks are up";
  const DWORD up = LockScreenProcess(folder_.Folder()) ? LockScreenProcess(folder_.Folder())
                                                       : LockScreenProcess(other.Folder());
  broughtBack_ = std::make_unique<ChildProcess>();
  ASSERT_TRUE(broughtBack_->Attach(up));
  lock_ = broughtBack_->Find(Visible(kLockScreenWindow));
  ASSERT_NE(lock_, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s));
  ASSERT_NO_FATAL_FAILURE(ExpectTheLockUnlocksForGood());
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(other.Folder()).empty(); }, 5s))
      << ProcessesIn(other.Folder()).size() << " processes of the other folder stay";
}

// ---- the guardians' command lines, forged

struct ForgedCase {
  const char* name;
  const char* handover;   // the attacker's object handed over by inheritance, or nothing
  const char* arguments;  // {lock}: the lock's process; {handle} and {self}: the attacker's
  friend void PrintTo(const ForgedCase& c, std::ostream* os) { *os << c.name; }
};

class ForgedTest : public OneLockTest, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedTest, EndsWithCodeTwoAndNoWindowAndNothingComesBackAfterTheUnlock) {
  const ForgedCase& c = GetParam();
  Start(Prepared("Setup=0", ""));
  ASSERT_NO_FATAL_FAILURE(WaitForLock());
  ASSERT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).size() == 3; }, kStartTimeout))
      << "the lock is not guarded";
  std::string arguments = c.arguments;
  const std::size_t at = arguments.find("{lock}");
  if (at != std::string::npos) arguments.replace(at, 6, std::to_string(program_->Pid()));
  if (c.handover) {
    EXPECT_EQ(Attacker::Run(std::string("handover ") + c.handover + " \"" + folder_.ExePath() +
                            "\" " + arguments),
              std::optional<DWORD>(2));
  } else {
    Program forged(folder_);
    ASSERT_TRUE(forged.Start(arguments));
    WindowWatch anyWindow(forged, [](HWND) { return true; });
    EXPECT_EQ(forged.WaitForExit(), std::optional<DWORD>(2));
    EXPECT_FALSE(anyWindow.Seen()) << "the forged start showed a window";
  }
  EXPECT_EQ(LockScreenProcess(folder_.Folder()), program_->Pid());
  EXPECT_EQ(ProcessesIn(folder_.Folder()).size(), 3u);
  ASSERT_NO_FATAL_FAILURE(ExpectTheLockUnlocksForGood());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ForgedTest,
    ::testing::Values(
        ForgedCase{"RelockWithAnyNumbers", nullptr, "/relock 12345 4 0"},
        ForgedCase{"GuardWithThePseudoHandle", nullptr, "/guard 1 4294967295 0"},
        ForgedCase{"GuardOfTheLockWithThePseudoHandle", nullptr, "/guard {lock} 4294967295 0"},
        ForgedCase{"GuardWithAnInheritedEvent", "event", "/guard {lock} {handle} 0"},
        ForgedCase{"GuardWithAnInheritedSection", "section", "/guard {self} {handle} 0"},
        ForgedCase{"RelockWithAnInheritedSection", "section", "/relock {self} {handle} 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a password nobody can type: no lock

// A key that is valid but did not write the password file: under it the first character of
// "owner's" reads back as DEL.
std::string OtherKeyFile() {
  std::string key = kTestKey;
  key[1] = 'Q';
  return key + "\r\n";
}

struct UntypeableCase {
  const char* name;
  bool folderAsPasswordFile;  // else the other key
  friend void PrintTo(const UntypeableCase& c, std::ostream* os) { *os << c.name; }
};

class UntypeableTest : public OneLockTest, public ::testing::WithParamInterface<UntypeableCase> {};

TEST_P(UntypeableTest, OneMessageThenExitWithoutLocking) {
  Launch launch = Prepared("Setup=0", "/s");
  if (GetParam().folderAsPasswordFile) {
    launch.passwordFile.reset();
    ASSERT_TRUE(CreateDirectoryA(folder_.Folder().File("vantor.dat").c_str(), nullptr));
  } else {
    launch.keyFile = OtherKeyFile();
  }
  Program& program = Start(launch);
  WindowWatch lock(program, kLockScreenWindow);
  HWND box = program.WaitForWindow(Visible(kMessageBox));
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_NE(ChildTexts(box).find("vantor.dat"), std::string::npos) << ChildTexts(box);
  ASSERT_TRUE(PressKey(box, VK_RETURN));
  EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(2));
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).empty(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Files, UntypeableTest,
                         ::testing::Values(UntypeableCase{"KeyThatDidNotWriteThePassword", false},
                                           UntypeableCase{"PasswordFileIsAFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv::e2e
