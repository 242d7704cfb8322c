// Wrong passwords as a user (or a script) types them from the keyboard: the growing pause, and the
// owner told of the failures after the right password.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "lock_session.hpp"

namespace mv::e2e {
namespace {

const std::string kPassword = "Right pass";

// The pause each failure in a row costs, from the first: what the program must never undercut.
constexpr DWORD kPauses[] = {0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000};

// How many failures can have been logged at the most, this many ms after the first attempt.
std::size_t MostFailuresWithin(ULONGLONG elapsed) {
  std::size_t failures = 1;
  ULONGLONG earliest = 0;  // of the next failure
  for (std::size_t n = 0; n < std::size(kPauses) && (earliest += kPauses[n]) <= elapsed; ++n) {
    ++failures;
  }
  return failures;
}

BOOL CALLBACK FindCountdown(HWND child, LPARAM found) {
  char text[64] = {};
  GetWindowTextA(child, text, sizeof text);
  if (IsWindowVisible(child) && std::string(text).starts_with("Next try in ")) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// The dialog while it shows the countdown line.
bool ShowsCountdown(HWND login) {
  bool found = false;
  if (IsShown(login)) EnumChildWindows(login, FindCountdown, reinterpret_cast<LPARAM>(&found));
  return found;
}
const WindowMatch kCountingDown = Both(kLoginWindow, ShowsCountdown);

// Keys through the X server, as a keyboard types them, into the dialog's box: the text, then
// Return.
bool TypeAndReturn(HWND login, const std::string& text) {
  if (!BringToForeground(login)) return false;
  std::vector<WORD> keys;
  for (char c : text)
    keys.push_back(static_cast<WORD>(std::toupper(static_cast<unsigned char>(c))));
  keys.push_back(VK_RETURN);
  return PressKeysFast(keys, 1, 20ms);
}

class PauseTest : public LockSession {
 protected:
  // Types a wrong password again while the pause refuses it, until the log holds `lines`. One
  // taken late is caught by the wait, or refused by the pause it started.
  void FailUntilLogged(HWND login, std::size_t lines, Duration wait = 1500ms) {
    for (int tries = 0; FailedAttempts().size() < lines; ++tries) {
      ASSERT_LT(tries, 40) << "failure " << lines << " never taken";
      ASSERT_TRUE(TypeAndReturn(login, "nope" + std::to_string(lines)));
      WaitUntil([&] { return FailedAttempts().size() >= lines; }, wait);
    }
    ASSERT_EQ(FailedAttempts().size(), lines) << "more than one line for one attempt";
  }
};

// Five wrong passwords from the keyboard, each typed as soon as the one before is refused: the
// fifth is taken no sooner than the fourth's pause allows, the countdown shows meanwhile, and the
// right one after the fifth's pause unlocks, the message telling of the five with the first and
// the last time of the log.
TEST_F(PauseTest, FifthWrongPasswordWaitsAndTheOwnerIsToldOfTheFive) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(kPassword)));
  const WindowWatch countdown(*program_, kCountingDown);
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ULONGLONG fourthSent = 0;
  for (std::size_t n = 1; n <= 5; ++n) {
    if (n == 4) fourthSent = GetTickCount64();
    ASSERT_NO_FATAL_FAILURE(FailUntilLogged(login, n, n <= 4 ? 10s : 1500ms));
  }
  EXPECT_GE(GetTickCount64() - fourthSent, kPauses[3]) << "the fifth did not wait";
  EXPECT_TRUE(countdown.Seen()) << "no countdown while the fifth waited";
  EXPECT_EQ(CaptionOf(login), kFailureCaption);

  // The fifth costs 2 s: the right password waits for the end of it, then unlocks.
  ASSERT_TRUE(WaitUntil([&] { return !ShowsCountdown(login); }, 10s));
  const std::vector<std::string> lines = FailedAttempts();
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
  EXPECT_NE(report_.find("5 attempts to unlock failed while the screen was locked."),
            std::string::npos)
      << report_;
  EXPECT_NE(report_.find("First: " + lines.front() + "\n"), std::string::npos) << report_;
  EXPECT_NE(report_.find("Last: " + lines.back() + "\n"), std::string::npos) << report_;
  EXPECT_NE(report_.find(folder_.CurrentDir().Path() + "\\incorrect.txt"), std::string::npos)
      << report_;
}

// A lock killed during a pause: the one a guardian brings back goes on with the count and with
// what is left of the pause, and the owner is told of the failures of both.
TEST_F(PauseTest, KilledLockComesBackWithTheCountAndThePause) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(kPassword)));
  ASSERT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).size() == 3; }, 10s))
      << "no guardians beside the lock";
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "wrong"));
  const ULONGLONG fifthSent = GetTickCount64();
  ASSERT_NO_FATAL_FAILURE(FailUntilLogged(login, 5));  // after the fourth's 1 s; costs 2 s
  program_->Kill();
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back after the kill";
  login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(FailUntilLogged(login, 6));
  EXPECT_GE(GetTickCount64() - fifthSent, kPauses[4]) << "the kill cut the pause short";
  // The sixth in a row costs 4 s: the count went on.
  ASSERT_TRUE(WaitUntil([&] { return !ShowsCountdown(login); }, 10s));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
  EXPECT_NE(report_.find("6 attempts to unlock failed"), std::string::npos) << report_;
}

// Guardians started again in place of killed ones hold the same memory: the lock that one of them
// brings back goes on with the count (a lost one would be told as lost, not as five).
TEST_F(PauseTest, LockBroughtBackByAGuardianStartedAgainGoesOnWithTheCount) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(kPassword)));
  const auto guarded = [&] {
    return WaitUntil([&] { return ProcessesIn(folder_.Folder()).size() == 3; }, kStartTimeout);
  };
  ASSERT_TRUE(guarded()) << "no guardians beside the lock";
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(FailUntilLogged(login, 4, 10s));
  // Both first guardians, one after the other: the lock starts a new one in place of each.
  std::vector<DWORD> first;
  for (DWORD pid : ProcessesIn(folder_.Folder())) {
    if (pid != program_->Pid()) first.push_back(pid);
  }
  ASSERT_EQ(first.size(), 2u);
  for (DWORD pid : first) {
    ChildProcess guardian;
    ASSERT_TRUE(guardian.Attach(pid));
    guardian.Kill();
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<DWORD> now = ProcessesIn(folder_.Folder());
          return now.size() == 3 && std::find(now.begin(), now.end(), pid) == now.end();
        },
        kStartTimeout))
        << "no guardian in place of " << pid;
  }
  program_->Kill();
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back after the kill";
  login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(FailUntilLogged(login, 5));
  ASSERT_TRUE(WaitUntil([&] { return !ShowsCountdown(login); }, 10s));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
  EXPECT_NE(report_.find("5 attempts to unlock failed"), std::string::npos) << report_;
}

struct QuietCase {
  const char* name;
  std::string setting;
  int failures;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class EndsAtOnce : public PauseTest, public ::testing::WithParamInterface<QuietCase> {};

// With the message switched off, or nothing to tell, the right password ends the program at once.
TEST_P(EndsAtOnce, NoMessageAfterTheRightPassword) {
  ASSERT_NO_FATAL_FAILURE(
      StartLocked(With(kQuietLock, GetParam().setting), PasswordFileFor(kPassword)));
  const WindowWatch message(*program_, Visible(kMessageBox));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  for (int i = 0; i < GetParam().failures; ++i)
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "wrong"));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
  EXPECT_FALSE(message.Seen());
}

INSTANTIATE_TEST_SUITE_P(Cases, EndsAtOnce,
                         ::testing::Values(QuietCase{"SwitchedOff", "ShowFailures=0", 2},
                                           QuietCase{"NoFailure", "ShowFailures=1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Return held down on a wrong password for 10 s: no more failures are logged than the pauses
// allow in the time it took, and the lock is still there, unlocked by the right password.
TEST_F(PauseTest, HeldReturnLogsNoMoreThanThePausesAllow) {
  ASSERT_NO_FATAL_FAILURE(
      StartLocked(With(kQuietLock, "ShowFailures=0"), PasswordFileFor(kPassword)));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(TypeText(login, "wrong"));
  ASSERT_TRUE(BringToForeground(login));
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(PressKeysFast({VK_RETURN}, 200, 50ms));
  ASSERT_TRUE(program_->WaitForIdle());
  const ULONGLONG elapsed = GetTickCount64() - start;
  const std::size_t logged = FailedAttempts().size();
  EXPECT_GE(logged, 4u) << "the first four cost no pause";
  EXPECT_LE(logged, MostFailuresWithin(elapsed)) << "in " << elapsed << " ms";
  EXPECT_TRUE(program_->Running());

  ASSERT_TRUE(WaitUntil([&] { return !ShowsCountdown(login); }, 40s));
  ASSERT_TRUE(PressKey(login, VK_BACK));  // the refused text is selected
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
}

}  // namespace
}  // namespace mv::e2e
