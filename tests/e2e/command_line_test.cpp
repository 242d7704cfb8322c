// The program's arguments, given as Windows gives them to a screen saver and as a user types them:
// the lock at once, the settings alone, the preview inside another program's window, a command
// line it cannot follow, and one lock at a time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "lock_session.hpp"
#include "picture_files.hpp"
#include "pixels.hpp"

namespace mv::e2e {
namespace {

using pictures::Pattern;

constexpr char kPassword[] = "open sesame";

std::string HandleText(HWND window) {
  return std::to_string(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window)));
}

// Waits as WaitUntil does, handling this thread's messages meanwhile: the program may be waiting
// for an answer from a window of this test.
bool PumpUntil(const std::function<bool()>& condition, Duration timeout) {
  return WaitUntil(
      [&] {
        ColouredWindow::Pump();
        return condition();
      },
      timeout);
}

std::optional<DWORD> PumpUntilExit(const Program& program, Duration timeout = kExitTimeout) {
  PumpUntil([&] { return !program.Running(); }, timeout);
  return program.WaitForExit(0ms);
}

std::vector<HWND> ShownWindows(const Program& program) {
  std::vector<HWND> shown;
  for (HWND window : program.Windows()) {
    if (IsShown(window)) shown.push_back(window);
  }
  return shown;
}

class CommandLineTest : public LockSession {
 protected:
  // A start with the scramble key, the password file of kPassword and these settings.
  static Launch Prepared(const std::vector<std::string>& settings, const std::string& arguments,
                         const std::string& programFile = "murkveil.exe") {
    return {.settings = settings,
            .keyFile = kKeyFile,
            .passwordFile = PasswordFileFor(kPassword),
            .arguments = arguments,
            .programFile = programFile};
  }

  std::string Setting(const char* key) const {
    char value[256];
    const DWORD n = GetPrivateProfileStringA("Murkveil", key, "(missing)", value, sizeof value,
                                             folder_.Folder().File("vantor.ini").c_str());
    return std::string(value, n);
  }
};

// ---- /s: the lock at once

class LockArgumentTest : public CommandLineTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(LockArgumentTest, LocksAtOnceWhateverSetupSaysAndTheRightPasswordEnds) {
  Start(Prepared(With(kQuietLock, "Setup=1"), GetParam()));
  ASSERT_NO_FATAL_FAILURE(WaitForLock());
  WindowWatch dialogShown(*program_, Visible(kSettingsDialog));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ExpectUnlocks(login, kPassword);
  EXPECT_FALSE(dialogShown.Seen()) << "the settings dialog was shown";
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, LockArgumentTest, ::testing::Values("/s", "/S", "-s"), [](const auto& info) {
      return std::string(info.index == 0 ? "Slash" : info.index == 1 ? "SlashUpper" : "Dash");
    });

// ---- /c and a screen saver's file: the settings alone

struct SettingsAloneCase {
  const char* name;
  const char* arguments;  // "{owner}" stands for a window of this test
  const char* programFile;
  friend void PrintTo(const SettingsAloneCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsAloneTest : public CommandLineTest,
                          public ::testing::WithParamInterface<SettingsAloneCase> {};

TEST_P(SettingsAloneTest, OnlyTheDialogOpensAndOkSavesAndEndsWithoutLocking) {
  // With "Setup" 0 a start that followed it would lock; "02" is written back as "2".
  const std::vector<std::string> settings{"Setup=0", "SysLock=0", "TaskLog=0", "Style=02"};
  const std::string programFile = GetParam().programFile;
  if (programFile != "murkveil.exe") {
    ASSERT_TRUE(
        CopyFileA(folder_.ExePath().c_str(), folder_.Folder().File(programFile).c_str(), TRUE));
  }
  ColouredWindow owner(RGB(90, 90, 90), {700, 520, 900, 680});
  std::string arguments = GetParam().arguments;
  const bool owned = arguments.find("{owner}") != std::string::npos;
  if (owned) arguments.replace(arguments.find("{owner}"), 7, HandleText(owner.Handle()));

  Program& program = Start(Prepared(settings, arguments, programFile));
  WindowWatch lock(program, kLockScreenWindow);
  HWND dialog = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] { return (dialog = program.Find(Visible(kSettingsDialog))) != nullptr; }, kStartTimeout))
      << "no settings dialog";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owned ? owner.Handle() : nullptr);
  EXPECT_EQ(ShownWindows(program), std::vector<HWND>{dialog});

  ASSERT_TRUE(ClickOn(ChildWithText(dialog, "OK")));
  EXPECT_EQ(PumpUntilExit(program), std::optional<DWORD>(0));
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
  EXPECT_EQ(Setting("Style"), "2");
  EXPECT_EQ(Setting("Cursor"), "0");
  EXPECT_EQ(Setting("Setup"), "0");
  EXPECT_EQ(folder_.Folder().Read("vantor.dat"), PasswordFileFor(kPassword));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SettingsAloneTest,
    ::testing::Values(SettingsAloneCase{"Configure", "/c", "murkveil.exe"},
                      SettingsAloneCase{"WithAHandle", "/c:1234", "murkveil.exe"},
                      SettingsAloneCase{"OwnedByTheGivenWindow", "/C:{owner}", "murkveil.exe"},
                      SettingsAloneCase{"ScreenSaverFileWithoutArgument", "", "murkveil.scr"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, SettingsAloneCancelSavesNothingAndEnds) {
  folder_.WriteKeyFile(kKeyFile);
  folder_.WritePasswordFile(PasswordFileFor(kPassword));
  folder_.Folder().Write("vantor.ini", "; mine\r\n[Murkveil]\r\nStyle = 02\r\n\r\nSetup = 0\r\n");
  const FolderContent before = folder_.Folder().Content();
  Program& program = Start({.arguments = "/c"});
  WindowWatch lock(program, kLockScreenWindow);
  HWND dialog = program.WaitForWindow(Visible(kSettingsDialog));
  ASSERT_NE(dialog, nullptr) << "no settings dialog";
  ASSERT_TRUE(ClickOn(ChildWithText(dialog, "Display cursor")));
  ASSERT_TRUE(PressKey(dialog, VK_ESCAPE));
  EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
  EXPECT_EQ(ChangesBetween(before, folder_.Folder().Content()), "");
}

// ---- /p HWND: the preview inside a window of another program

constexpr COLORREF kHostColour = RGB(30, 160, 200);
constexpr RECT kHostRect{600, 380, 840, 560};

// Whether the screen shows what a program draws into a child of another program's window, asked
// of the system: another program paints a child of a window of this one. Wine 8 gives such a
// child no X drawable, so it draws nowhere (docs/wine-notes.md); what the preview draws is judged
// in-process there.
bool ShowsChildWindowsOfOtherPrograms() {
  constexpr COLORREF kChildColour = RGB(0x20, 0xC0, 0x40);
  const RECT area{100, 100, 220, 190};
  ColouredWindow host(kHostColour, area);
  Attacker painter;
  if (!painter.Launch("child " + Arg(host.Handle()) + " 20C040")) return false;
  RECT client{};
  GetClientRect(host.Handle(), &client);
  MapWindowPoints(host.Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  return PumpUntil(
      [&] {
        return FirstMismatch(ScreenShot(client), client, [&](int, int) { return kChildColour; })
            .empty();
      },
      3s);
}

TEST_F(CommandLineTest, PreviewIsAChildOverTheWholeWindowThatGoesWithIt) {
  const bool childrenShow = ShowsChildWindowsOfOtherPrograms();
  folder_.Folder().Write("tile.png", pictures::PngFile(37, 23, Pattern));
  ColouredWindow host(kHostColour, kHostRect, WS_CLIPCHILDREN);
  Program& program = Start(Prepared({"Style=4", "Tile=tile.png", "SysLock=1", "TaskLog=1"},
                                    "/p " + HandleText(host.Handle())));
  WindowWatch ownWindow(program, Visible([](HWND) { return true; }));
  WindowWatch lock(program, kLockScreenWindow);
  HWND child = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        child = FindWindowExA(host.Handle(), nullptr, nullptr, nullptr);
        DWORD pid = 0;
        if (child) GetWindowThreadProcessId(child, &pid);
        return child && pid == program.Pid() && IsShown(child);
      },
      kStartTimeout))
      << "no visible child window of the program in the given window";
  RECT client{};
  GetClientRect(host.Handle(), &client);
  MapWindowPoints(host.Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(Text(RectOf(child)), Text(client));
  if (childrenShow) {
    std::string mismatch;
    PumpUntil(
        [&] {
          mismatch = FirstMismatch(ScreenShot(client), client, [&](int x, int y) {
            return Pattern((x - client.left) % 37, (y - client.top) % 23);
          });
          return mismatch.empty();
        },
        5s);
    EXPECT_EQ(mismatch, "") << "the tiles are not in the window";
  }
  // A while with the window: nothing locks, and no key is taken.
  PumpUntil([] { return false; }, 1s);
  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(ownWindow.Seen()) << "the preview showed a window of its own";
  EXPECT_FALSE(lock.Seen()) << "the preview locked";
  EXPECT_FALSE(folder_.CurrentDir().Read("tasklog.txt").has_value()) << "the preview logged tasks";
  BOOL saverRunning = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &saverRunning, 0);
  EXPECT_FALSE(saverRunning) << "the preview locked the system";

  host.Destroy();
  EXPECT_EQ(PumpUntilExit(program), std::optional<DWORD>(0)) << "the preview outlived its window";
}

struct NoPreviewCase {
  const char* name;
  const char* arguments;  // "{gone}": a window that no longer exists; "{desktop}": the desktop
  friend void PrintTo(const NoPreviewCase& c, std::ostream* os) { *os << c.name; }
};

class NoPreviewTest : public CommandLineTest,
                      public ::testing::WithParamInterface<NoPreviewCase> {};

TEST_P(NoPreviewTest, EndsAtOnceWithCodeTwoAndNoWindow) {
  std::string arguments = GetParam().arguments;
  if (arguments.find("{gone}") != std::string::npos) {
    HWND gone = ColouredWindow(kHostColour, kHostRect).Handle();
    arguments.replace(arguments.find("{gone}"), 6, HandleText(gone));
  }
  if (arguments.find("{desktop}") != std::string::npos) {
    arguments.replace(arguments.find("{desktop}"), 9, HandleText(GetDesktopWindow()));
  }
  Program& program = Start(Prepared({"Style=2"}, arguments));
  WindowWatch anyWindow(program, [](HWND) { return true; });
  EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(2));
  EXPECT_FALSE(anyWindow.Seen()) << "a window was opened";
}

INSTANTIATE_TEST_SUITE_P(Handles, NoPreviewTest,
                         ::testing::Values(NoPreviewCase{"NotANumber", "/p zzz"},
                                           NoPreviewCase{"Missing", "/p"},
                                           NoPreviewCase{"Zero", "/p 0"},
                                           NoPreviewCase{"TooLarge", "/p 4294967296"},
                                           NoPreviewCase{"WindowGone", "/p {gone}"},
                                           NoPreviewCase{"Desktop", "/p {desktop}"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a command line the program cannot follow

class UnknownArgumentsTest : public CommandLineTest,
                             public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UnknownArgumentsTest, MessageListsThemThenExitCodeTwo) {
  std::string arguments;
  for (const std::string& argument : GetParam())
    arguments += (arguments.empty() ? "" : " ") + argument;
  // A start without arguments would lock.
  Program& program = Start(Prepared(With(kQuietLock, "Setup=0"), arguments));
  WindowWatch lock(program, kLockScreenWindow);
  WindowWatch dialog(program, Visible(kSettingsDialog));
  HWND box = program.WaitForWindow(Visible(kMessageBox));
  ASSERT_NE(box, nullptr) << "no message";
  const std::string text = ChildTexts(box);
  for (const std::string& argument : GetParam()) {
    EXPECT_NE(text.find("    " + argument + "\n"), std::string::npos) << argument << " in:\n"
                                                                      << text;
  }
  ASSERT_TRUE(PressKey(box, VK_RETURN));
  EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(2));
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
  EXPECT_FALSE(dialog.Seen()) << "the settings dialog was shown";
}

INSTANTIATE_TEST_SUITE_P(Lines, UnknownArgumentsTest,
                         ::testing::Values(std::vector<std::string>{"/x"},
                                           std::vector<std::string>{"/s", "/c"},
                                           std::vector<std::string>{"lock", "now"}),
                         [](const auto& info) { return "Line" + std::to_string(info.index); });

// ---- one lock at a time

TEST_F(CommandLineTest, SecondStartDuringALockAddsNoLockAndTheFirstStillUnlocks) {
  Start(Prepared(With(kQuietLock, "Setup=0"), ""));
  ASSERT_NO_FATAL_FAILURE(WaitForLock());
  struct Second {
    const char* arguments;
    const char* setup;
  };
  // A lock, the settings dialog of "Setup"=1, and the settings alone: none beside a lock.
  for (const Second& c : {Second{"/s", "Setup=0"}, Second{"", "Setup=0"}, Second{"", "Setup=1"},
                          Second{"/c", "Setup=0"}}) {
    SCOPED_TRACE(std::string("second start with \"") + c.arguments + "\", " + c.setup);
    folder_.WriteSettings(With(kQuietLock, c.setup));
    Program& second = Start({.arguments = c.arguments});
    WindowWatch lock(second, kLockScreenWindow);
    WindowWatch dialog(second, Visible(kSettingsDialog));
    EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(lock.Seen()) << "a second lock screen";
    EXPECT_FALSE(dialog.Seen()) << "the settings dialog was shown";
  }
  EXPECT_TRUE(IsShown(lock_));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s))
      << "the first lock screen is no longer active";
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ExpectUnlocks(login, kPassword);
}

// The guardians' own arguments typed by hand during a lock, in a shape Murkveil never gives them:
// no usage message stays on the screen, the start ends at once with code 2, and the lock goes on.
TEST_F(CommandLineTest, GuardiansArgumentsByHandEndAtOnceWithoutAWindow) {
  Start(Prepared(With(kQuietLock, "Setup=0"), ""));
  ASSERT_NO_FATAL_FAILURE(WaitForLock());
  for (const char* arguments : {"/relock", "/guard 123", "/guard:1 2 3 4", "-GUARD x y z"}) {
    SCOPED_TRACE(arguments);
    Program& typed = Start({.arguments = arguments});
    WindowWatch anyWindow(typed, [](HWND) { return true; });
    EXPECT_EQ(typed.WaitForExit(5s), std::optional<DWORD>(2));
    EXPECT_FALSE(anyWindow.Seen()) << "a window was opened";
  }
  EXPECT_TRUE(IsShown(lock_));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ExpectUnlocks(login, kPassword);
}

}  // namespace
}  // namespace mv::e2e
