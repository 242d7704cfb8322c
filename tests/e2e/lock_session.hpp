#pragma once
// A run of murkveil.exe that goes straight to the lock screen, under a known scramble key and
// password, with the steps a user takes on the lock screen and the unlock dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver.hpp"
#include "e2e_fixture.hpp"
#include "folder_processes.hpp"

namespace mv::e2e {

inline const WindowMatch kLoginWindow = WithClass("MurkveilLogin");
inline constexpr char kFailureCaption[] = "Invalid Password, try again!";

// The lines of a text whose every line ends with CR LF; a last line without one is kept too.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline SYSTEMTIME LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}

// The regional short date and long time of a moment, the time left out at exactly midnight.
inline std::string RegionalDateTime(const SYSTEMTIME& t) {
  char date[128], time[128];
  const int d = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date);
  const int h = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time);
  if (d <= 1 || h <= 1) return "<no regional form>";
  if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0) return date;
  return std::string(date) + " " + time;
}

// Whether a line is the regional date and time of some second from `from` to `to`.
inline bool IsDateTimeBetween(const std::string& line, SYSTEMTIME from, SYSTEMTIME to) {
  from.wMilliseconds = 0;
  FILETIME a, b;
  SystemTimeToFileTime(&from, &a);
  SystemTimeToFileTime(&to, &b);
  ULARGE_INTEGER at{{a.dwLowDateTime, a.dwHighDateTime}};
  const ULARGE_INTEGER end{{b.dwLowDateTime, b.dwHighDateTime}};
  for (; at.QuadPart <= end.QuadPart; at.QuadPart += 10'000'000ULL) {
    const FILETIME f{at.LowPart, at.HighPart};
    SYSTEMTIME t;
    FileTimeToSystemTime(&f, &t);
    if (line == RegionalDateTime(t)) return true;
  }
  return false;
}

class LockSession : public ProgramTest {
 protected:
  using ProgramTest::ProgramTest;

  // Starts the program with these settings (Setup=0 put first), the key file and the password
  // file holding `passwordFile`, and waits for the lock screen.
  void StartLocked(const std::vector<std::string>& settings, const std::string& passwordFile) {
    std::vector<std::string> lines{"Setup=0"};
    lines.insert(lines.end(), settings.begin(), settings.end());
    tellsFailures_ = std::find(lines.begin(), lines.end(), "ShowFailures=0") == lines.end();
    failuresBeforeLock_ = FailedAttempts().size();
    Start({.settings = lines, .keyFile = kKeyFile, .passwordFile = passwordFile});
    ASSERT_NO_FATAL_FAILURE(WaitForLock());
  }

  // Waits for the first run's lock screen and for it to become the active window.
  void WaitForLock() {
    ASSERT_NE(program_->Pid(), 0u) << "the program did not start";
    lock_ = program_->WaitForWindow(Visible(kLockScreenWindow));
    ASSERT_NE(lock_, nullptr) << "no lock screen";
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s))
        << "the lock screen is not active";
  }

  // A character key on the lock screen; the dialog it brings up.
  HWND OpenDialog(char key = 'q') {
    if (!TypeText(lock_, std::string(1, key))) {
      ADD_FAILURE() << "the lock screen could not be brought forward";
      return nullptr;
    }
    HWND login = Owner().WaitForWindow(Visible(kLoginWindow), 5s);
    if (!login) ADD_FAILURE() << "no unlock dialog after a key on the lock screen";
    return login;
  }

  // Types the text into the dialog's focused box and presses Enter.
  bool Attempt(HWND login, const std::string& text) {
    return (onKeyboard_ ? TypeOnKeyboard(login, text) : TypeText(login, text)) &&
           PressKey(login, VK_RETURN);
  }

  std::vector<std::string> FailedAttempts() const {
    return LinesOf(folder_.CurrentDir().Read("incorrect.txt").value_or(""));
  }

  // A wrong password, judged as a user sees it: the caption, and one more dated line in
  // "incorrect.txt" in the current directory (written after the dialog's own selection keys).
  void ExpectRefused(HWND login, const std::string& text) {
    const std::size_t before = FailedAttempts().size();
    const SYSTEMTIME from = LocalTimeNow();
    ASSERT_TRUE(Attempt(login, text));
    ASSERT_TRUE(WaitUntil([&] { return FailedAttempts().size() > before; }, 5s))
        << "no line for the failed attempt " << ::testing::PrintToString(text);
    const SYSTEMTIME to = LocalTimeNow();
    const std::vector<std::string> lines = FailedAttempts();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_TRUE(IsDateTimeBetween(lines.back(), from, to))
        << ::testing::PrintToString(lines.back()) << " is not the time of the attempt, "
        << RegionalDateTime(to);
    EXPECT_TRUE(folder_.CurrentDir().Read("incorrect.txt")->ends_with("\r\n"));
    EXPECT_TRUE(WaitUntil([&] { return CaptionOf(login) == kFailureCaption; }, 5s))
        << CaptionOf(login);
    EXPECT_TRUE(Owner().Running());
  }

  // The right password: the program ends with code 0 and leaves no window and no process (its
  // guardian goes too). When attempts failed during this lock, and "ShowFailures" is not 0, the
  // owner is told first, once the lock and the dialog are gone; the message (kept in report_) is
  // answered with Enter, as a user does.
  void ExpectUnlocks(HWND login, const std::string& text) {
    const std::size_t before = FailedAttempts().size();
    ASSERT_TRUE(Attempt(login, text));
    if (tellsFailures_ && before > failuresBeforeLock_) {
      HWND box = Owner().WaitForWindow(Visible(kMessageBox));
      ASSERT_NE(box, nullptr) << "not told of the failed attempts";
      report_ = ChildTexts(box);
      EXPECT_NE(report_.find(std::to_string(before - failuresBeforeLock_) + " attempt"),
                std::string::npos)
          << report_;
      EXPECT_FALSE(IsWindow(lock_)) << "the lock screen is still there under the message";
      EXPECT_EQ(Owner().Find(Visible(kLoginWindow)), nullptr) << "the dialog is still shown";
      EXPECT_TRUE(Owner().Running());
      ASSERT_TRUE(PressKey(box, VK_RETURN));
    }
    EXPECT_EQ(Owner().WaitForExit(), std::optional<DWORD>(0)) << "not unlocked";
    EXPECT_EQ(Owner().Windows(), std::vector<HWND>{});
    EXPECT_EQ(FailedAttempts().size(), before) << "the right password was logged";
    EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).empty(); }, 5s))
        << ProcessesIn(folder_.Folder()).size() << " processes of the program stay behind";
  }

  // The process that shows the lock screen now: the first run, or a lock brought back.
  ChildProcess& Owner() { return broughtBack_ ? *broughtBack_ : *program_; }

  // Waits for a lock screen of a process other than the one that showed it last, and follows it.
  bool FollowLock(Duration timeout) {
    const DWORD last = Owner().Pid();
    DWORD pid = 0;
    if (!WaitUntil([&] { return (pid = LockScreenProcess(folder_.Folder())) != 0 && pid != last; },
                   timeout)) {
      return false;
    }
    auto next = std::make_unique<ChildProcess>();
    if (!next->Attach(pid)) return false;
    lock_ = next->Find(Visible(kLockScreenWindow));
    broughtBack_ = std::move(next);
    return lock_ != nullptr;
  }

  static HWND PasswordBox(HWND login) { return FindWindowExA(login, nullptr, "Edit", nullptr); }

  // The length of the box's text, as its caret shows it (the box gives its text to no other
  // program).
  static std::optional<DWORD_PTR> BoxLength(HWND login) { return TypedLength(PasswordBox(login)); }

  std::unique_ptr<ChildProcess> broughtBack_;
  HWND lock_ = nullptr;
  // Attempts typed as the X server's keys (TypeOnKeyboard) rather than through SendInput.
  bool onKeyboard_ = false;
  // Whether the right password is followed by the message about failed attempts, and how many
  // lines the failed-attempt log held before this lock.
  bool tellsFailures_ = true;
  std::size_t failuresBeforeLock_ = 0;
  std::string report_;  // the texts of that message, once shown
};

inline HWND Tray() { return FindWindowA("Shell_traywnd", ""); }

inline bool ScreenSaverFlag() {
  BOOL running = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  return running != FALSE;
}

// Gives the machine back as it was, whatever the program left.
inline void LiftSystemLock() {
  if (HWND tray = Tray()) EnableWindow(tray, TRUE);
  BOOL previous = FALSE;
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, &previous, 0);
}

// A locked run with the system lock judged from outside: the taskbar and the screen-saver flag.
class SystemLockSession : public LockSession {
 protected:
  void SetUp() override {
    // Under Wine the desktop that owns the tray window ends a few seconds after the last window
    // of any program has gone; a window of the test's own keeps it (or brings it back) for the
    // test's length. On Windows the taskbar is always there.
    desktopKeeper_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(WaitUntil([] { return Tray() != nullptr; }, 15s)) << "no tray window to judge by";
    LiftSystemLock();
    ASSERT_TRUE(IsWindowEnabled(Tray()));
  }
  void TearDown() override {
    // Every process of the folder, the guardian and any lock it brought back with it, before the
    // machine is given back: none is left to lock it again after.
    folders::EndProcessesInFolder(folder_.Folder().Path(), 30s);
    if (program_) program_->Kill();
    LiftSystemLock();
    if (desktopKeeper_) DestroyWindow(desktopKeeper_);
  }

  // The right password, and the machine given back.
  void ExpectUnlocksAndGivesBack(HWND login, const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, text));
    EXPECT_TRUE(IsWindowEnabled(Tray())) << "the taskbar is still disabled";
    EXPECT_FALSE(ScreenSaverFlag()) << "the screen-saver flag is still set";
  }

  HWND desktopKeeper_ = nullptr;
};

}  // namespace mv::e2e
