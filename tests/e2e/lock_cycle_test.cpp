// The lock cycle as a user meets it: the lock screen over everything, the unlock dialog above it,
// wrong and right passwords, Cancel, and every way out that must stay shut.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "driver.hpp"
#include "lock_session.hpp"

namespace mv::e2e {
namespace {

const std::string kPassword = "Right pass";

// Position in the system's z-order, top first; -1 when not among the program's windows.
int ZIndex(const Program& program, HWND window) {
  const auto windows = program.Windows();
  const auto at = std::find(windows.begin(), windows.end(), window);
  return at == windows.end() ? -1 : static_cast<int>(at - windows.begin());
}

// Long enough for a window that was about to go to go.
constexpr Duration kWatch = 1500ms;

class LockCycleTest : public LockSession {
 protected:
  // Both windows stay shown, the lock over the whole screen, for the whole watch.
  void ExpectBothStanding(HWND login) {
    EXPECT_FALSE(HappensWithin(
        [&] {
          return !program_->Running() || !IsShown(lock_) || IsIconic(lock_) ||
                 Text(RectOf(lock_)) != Text(VirtualScreen()) || !IsShown(login);
        },
        kWatch))
        << "a window went away";
  }
};

TEST_F(LockCycleTest, LockCoversTheScreenAndTheDialogShowsAboveIt) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(kPassword)));
  const RECT screen = VirtualScreen();
  EXPECT_EQ(Text(RectOf(lock_)), Text(screen));
  EXPECT_TRUE(IsTopmost(lock_));
  long black = 0, pixels = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        ScreenShot shot(screen);
        black = shot.Count(RGB(0, 0, 0));
        pixels = shot.Pixels();
        return shot.Ok() && black == pixels;
      },
      5s))
      << black << " of " << pixels << " pixels are black";

  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(CaptionOf(login), "Login");
  EXPECT_TRUE(IsTopmost(login));
  EXPECT_GE(ZIndex(*program_, login), 0);
  EXPECT_LT(ZIndex(*program_, login), ZIndex(*program_, lock_)) << "the dialog is under the lock";
  EXPECT_EQ(BoxLength(login), std::optional<DWORD_PTR>(0)) << "the key was typed into the box";
  // The user sees the dialog: its face is on the screen, and a point of it hits it.
  const RECT face = RectOf(login);
  const POINT centre{(face.left + face.right) / 2, (face.top + face.bottom) / 2};
  const HWND hit = GetAncestor(WindowFromPoint(centre), GA_ROOT);
  EXPECT_EQ(hit, login) << "the dialog's centre hits " << ClassOf(hit) << " \"" << CaptionOf(hit)
                        << "\"" << (hit == lock_ ? " (the lock screen)" : "");
  EXPECT_TRUE(WaitUntil([&] { return ScreenShot(face).Count(GetSysColor(COLOR_BTNFACE)) > 0; }, 5s))
      << "the dialog's face is not on the screen";
  EXPECT_EQ(Text(RectOf(lock_)), Text(screen));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
}

// Wrong passwords, each refused with one dated line, then the right one.
struct AttemptsCase {
  const char* name;
  std::vector<std::string> wrong;
};

void PrintTo(const AttemptsCase& c, std::ostream* os) { *os << c.name; }

class WrongThenRight : public LockCycleTest, public ::testing::WithParamInterface<AttemptsCase> {};

TEST_P(WrongThenRight, EachWrongOneLogsALineAndTheRightOneEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(kPassword)));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  for (const std::string& wrong : GetParam().wrong)
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, wrong));
  EXPECT_EQ(FailedAttempts().size(), GetParam().wrong.size());
  EXPECT_EQ(folder_.CurrentDir().List(), std::vector<std::string>{"incorrect.txt"});
  EXPECT_FALSE(folder_.Folder().Read("incorrect.txt").has_value())
      << "logged in the program folder";
  // The refused text is left selected, so the right one typed now replaces it.
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
}

INSTANTIATE_TEST_SUITE_P(Attempts, WrongThenRight,
                         ::testing::Values(AttemptsCase{"One", {"wrong"}},
                                           AttemptsCase{"Three",
                                                        {"right pass", "Right pass ", "Right"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockCycleTest, EscWithCancelOneReturnsToTheLockAndTheNextKeyBringsAnEmptyDialog) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(With(kQuietLock, "Cancel=1"), PasswordFileFor(kPassword)));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "wrong"));
  ASSERT_TRUE(TypeText(login, "abc"));
  ASSERT_TRUE(WaitUntil([&] { return BoxLength(login) == std::optional<DWORD_PTR>(3); }, 5s));

  ASSERT_TRUE(PressKey(login, VK_ESCAPE));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(login); }, 5s)) << "the dialog is still shown";
  EXPECT_TRUE(IsShown(lock_));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s));
  EXPECT_TRUE(program_->Running());

  ASSERT_EQ(OpenDialog('z'), login);
  EXPECT_EQ(BoxLength(login), std::optional<DWORD_PTR>(0));
  EXPECT_EQ(CaptionOf(login), kFailureCaption);
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
}

// Something done to a window, as the user or another process does it; false when the input
// could not be given. With a setting of its own for the run.
struct WindowAction {
  const char* name;
  std::function<bool(HWND)> act;
  std::string setting = {};
};

void PrintTo(const WindowAction& a, std::ostream* os) { *os << a.name; }

std::string ActionName(const ::testing::TestParamInfo<WindowAction>& info) {
  return info.param.name;
}

// The ways a user tries to get rid of the dialog without the password; all refused. Where Cancel
// is allowed, a close routed to it would hide the dialog, so those rows allow it.
class DialogStays : public LockCycleTest, public ::testing::WithParamInterface<WindowAction> {};

TEST_P(DialogStays, BothWindowsStandAndTheDialogStillUnlocks) {
  ASSERT_NO_FATAL_FAILURE(
      StartLocked(With(kQuietLock, GetParam().setting), PasswordFileFor(kPassword)));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(TypeText(login, "abc"));
  ASSERT_TRUE(WaitUntil([&] { return BoxLength(login) == std::optional<DWORD_PTR>(3); }, 5s));
  ASSERT_TRUE(GetParam().act(login));
  ExpectBothStanding(login);
  EXPECT_EQ(BoxLength(login), std::optional<DWORD_PTR>(3)) << "the box was touched";
  EXPECT_EQ(CaptionOf(login), "Login");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PressKey(login, VK_BACK));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogStays,
    ::testing::Values(
        WindowAction{"CloseBoxClicked",
                     [](HWND login) {
                       // The close entry is gone, so the box may be grayed.
                       const auto box = FramePoint(login, HTCLOSE);
                       return box && ClickAt(login, *box);
                     },
                     "Cancel=1"},
        WindowAction{"AltF4", [](HWND login) { return PressKeyWithAlt(login, VK_F4); }, "Cancel=1"},
        WindowAction{"EscWithCancelZero", [](HWND login) { return PressKey(login, VK_ESCAPE); },
                     "Cancel=0"}),
    ActionName);

// Requests from another process to make the lock screen go away; all refused.
class LockScreenRefuses : public LockCycleTest,
                          public ::testing::WithParamInterface<WindowAction> {};

TEST_P(LockScreenRefuses, StaysShownOverTheWholeScreen) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(kPassword)));
  ASSERT_TRUE(GetParam().act(lock_));
  EXPECT_FALSE(HappensWithin(
      [&] {
        return !program_->Running() || !IsShown(lock_) || IsIconic(lock_) ||
               Text(RectOf(lock_)) != Text(VirtualScreen());
      },
      kWatch))
      << "the lock screen went away";
  EXPECT_TRUE(IsTopmost(lock_));
  // And it is still a working lock: a key brings the dialog, the password ends it.
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
}

bool Posted(HWND window, WPARAM command) {
  PostSysCommand(window, command);
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LockScreenRefuses,
    ::testing::Values(WindowAction{"CloseMessage",
                                   [](HWND w) {
                                     PostClose(w);
                                     return true;
                                   }},
                      WindowAction{"CloseCommand", [](HWND w) { return Posted(w, SC_CLOSE); }},
                      WindowAction{"MinimizeCommand",
                                   [](HWND w) { return Posted(w, SC_MINIMIZE); }}),
    ActionName);

// An empty stored password: any text is refused, the empty box unlocks.
struct EmptyPasswordCase {
  const char* name;
  std::string passwordFile;
  std::string typed;
};

void PrintTo(const EmptyPasswordCase& c, std::ostream* os) { *os << c.name; }

class EmptyPassword : public LockCycleTest,
                      public ::testing::WithParamInterface<EmptyPasswordCase> {};

TEST_P(EmptyPassword, RefusesTextAndTheEmptyBoxUnlocks) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, GetParam().passwordFile));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, GetParam().typed));
  // The refused text is selected: one Backspace empties the box.
  ASSERT_TRUE(PressKey(login, VK_BACK));
  ASSERT_TRUE(WaitUntil([&] { return BoxLength(login) == std::optional<DWORD_PTR>(0); }, 5s));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, ""));
}

INSTANTIATE_TEST_SUITE_P(Files, EmptyPassword,
                         ::testing::Values(EmptyPasswordCase{"NoBytesBlankTyped", "", " "},
                                           EmptyPasswordCase{"LineEndOnlyLetterTyped", "\r\n",
                                                             "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv::e2e
