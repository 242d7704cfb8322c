// The start of the program as a user meets it: which window comes first, the ways out of the
// settings dialog, and the scramble key file checked before anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "driver.hpp"
#include "lock_session.hpp"

namespace mv::e2e {
namespace {

// Long enough for a window that was about to appear to show up.
constexpr Duration kWatch = 1500ms;

class StartTest : public ProgramTest {
 protected:
  HWND WaitForDialog(const Program& program) {
    HWND dialog = program.WaitForWindow(Visible(kSettingsDialog));
    EXPECT_NE(dialog, nullptr) << "no settings dialog";
    return dialog;
  }

  // A run that shows the settings dialog and is left with Esc.
  void StartAndCancel(const Launch& launch = {}) {
    Program& program = Start(launch);
    HWND dialog = WaitForDialog(program);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PressKey(dialog, VK_ESCAPE));
    EXPECT_EQ(program.WaitForExit(), 0u);
  }

  static void ExpectCoversTheScreen(HWND lock) {
    const RECT screen = VirtualScreen();
    EXPECT_TRUE(IsShown(lock));
    EXPECT_EQ(Text(RectOf(lock)), Text(screen));
    EXPECT_TRUE(IsTopmost(lock));
    EXPECT_EQ(GetWindowLongA(lock, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0)
        << "not borderless";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock; }, 5s)) << "not active";
    const ColourCount black = WaitForColour(screen, RGB(0, 0, 0));
    EXPECT_TRUE(black.All()) << black.matching << " of " << black.pixels
                             << " pixels on the screen are black";
  }
};

// ---- the first window

struct DialogFirstCase {
  const char* name;
  std::optional<std::vector<std::string>> settings;  // nullopt: no settings file at all
};

void PrintTo(const DialogFirstCase& c, std::ostream* os) { *os << c.name; }

class DialogFirstTest : public StartTest, public ::testing::WithParamInterface<DialogFirstCase> {};

TEST_P(DialogFirstTest, SettingsDialogIsShownAndNothingLocks) {
  Program& program = Start({.settings = GetParam().settings, .keyFile = kKeyFile});
  WindowWatch lock(program, kLockScreenWindow);
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr);
  Sleep(static_cast<DWORD>(kWatch.count()));
  EXPECT_TRUE(IsShown(dialog));
  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
}

INSTANTIATE_TEST_SUITE_P(
    Setup, DialogFirstTest,
    ::testing::Values(DialogFirstCase{"NoSettingsFile", std::nullopt},
                      DialogFirstCase{"NoSetupKey", std::vector<std::string>{"Style=2"}},
                      DialogFirstCase{"One", std::vector<std::string>{"Setup=1"}},
                      DialogFirstCase{"Two", std::vector<std::string>{"Setup=2"}},
                      DialogFirstCase{"NotANumber", std::vector<std::string>{"Setup=yes"}},
                      DialogFirstCase{"Empty", std::vector<std::string>{"Setup="}}),
    [](const auto& info) { return std::string(info.param.name); });

class LockFirstTest : public StartTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LockFirstTest, LockScreenComesFirstAndTheDialogNever) {
  Program& program = Start(
      {.settings = With(kQuietLock, std::string("Setup=") + GetParam()), .keyFile = kKeyFile});
  WindowWatch dialogShown(program, Visible(kSettingsDialog));
  HWND lock = program.WaitForWindow(Visible(kLockScreenWindow));
  ASSERT_NE(lock, nullptr) << "no lock screen";
  ExpectCoversTheScreen(lock);
  Sleep(static_cast<DWORD>(kWatch.count()));
  EXPECT_FALSE(dialogShown.Seen()) << "the settings dialog was shown";
  // The dialog stays open, hidden, behind the lock.
  HWND dialog = program.Find(kSettingsDialog);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsShown(dialog));
  EXPECT_TRUE(IsShown(lock));
}

INSTANTIATE_TEST_SUITE_P(Setup, LockFirstTest, ::testing::Values("0", "00"),
                         [](const auto& info) { return info.index == 0 ? "Zero" : "ZeroZero"; });

// ---- leaving the settings dialog

struct DialogAction {
  const char* name;
  std::function<bool(HWND dialog)> act;  // false: the input could not be given
};

void PrintTo(const DialogAction& a, std::ostream* os) { *os << a.name; }

const DialogAction kCancelClicked{"CancelClicked",
                                  [](HWND d) { return ClickOn(ChildWithText(d, "Cancel")); }};
const DialogAction kEscape{"Esc", [](HWND d) { return PressKey(d, VK_ESCAPE); }};
const DialogAction kCloseBox{"CloseBoxClicked", [](HWND d) {
                               const auto box = FramePoint(d, HTCLOSE);
                               return box && ClickAt(d, *box);
                             }};
const DialogAction kAltF4{"AltF4", [](HWND d) { return PressKeyWithAlt(d, VK_F4); }};
const DialogAction kCloseMessage{"CloseMessage", [](HWND d) {
                                   PostClose(d);
                                   return true;
                                 }};
const DialogAction kCloseCommand{"CloseCommand", [](HWND d) {
                                   PostSysCommand(d, SC_CLOSE);
                                   return true;
                                 }};
const DialogAction kOkClicked{"OkClicked", [](HWND d) { return ClickOn(ChildWithText(d, "OK")); }};
const DialogAction kEnter{"Enter", [](HWND d) { return PressKey(d, VK_RETURN); }};

std::string ActionName(const ::testing::TestParamInfo<DialogAction>& info) {
  return info.param.name;
}

class LeaveDialogTest : public StartTest, public ::testing::WithParamInterface<DialogAction> {};

TEST_P(LeaveDialogTest, EndsWithCodeZeroWritingNothing) {
  folder_.WriteKeyFile(kKeyFile);
  // Laid out by hand, with numbers the program would write another way: any write changes it.
  folder_.Folder().Write("vantor.ini", "; mine\r\n[Murkveil]\r\nStyle = 02\r\n\r\nSetup = 01\r\n");
  const FolderContent before = folder_.Folder().Content();
  Program& program = Start();
  WindowWatch lock(program, kLockScreenWindow);
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(GetParam().act(dialog));
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
  EXPECT_EQ(ChangesBetween(before, folder_.Folder().Content()), "");
  EXPECT_EQ(folder_.CurrentDir().List(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveDialogTest,
                         ::testing::Values(kCancelClicked, kEscape, kCloseBox, kAltF4,
                                           kCloseMessage, kCloseCommand),
                         ActionName);

class OkTest : public StartTest, public ::testing::WithParamInterface<DialogAction> {};

TEST_P(OkTest, ClosesTheDialogAndLocks) {
  Program& program = Start({.settings = With(kQuietLock, "Setup=1"), .keyFile = kKeyFile});
  HWND dialog = WaitForDialog(program);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(GetParam().act(dialog));
  HWND lock = program.WaitForWindow(Visible(kLockScreenWindow));
  ASSERT_NE(lock, nullptr) << "no lock screen";
  EXPECT_EQ(program.Find(kSettingsDialog), nullptr) << "the dialog is still open";
  ExpectCoversTheScreen(lock);
  EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(Ways, OkTest, ::testing::Values(kOkClicked, kEnter), ActionName);

// ---- the scramble key file

class FirstStartTest : public StartTest,
                       public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(FirstStartTest, CreatesAKeyThatLaterStartsKeep) {
  const std::optional<std::string> password = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartAndCancel({.passwordFile = password}));
  const std::optional<std::string> key = folder_.KeyFile();
  ASSERT_TRUE(key.has_value()) << "no key file";
  EXPECT_TRUE(IsKeyLine(*key)) << ::testing::PrintToString(*key);
  std::vector<std::string> expected{"murkveil.exe", "vantor.key"};
  if (password) expected.emplace_back("vantor.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_.Folder().List(), expected);
  EXPECT_EQ(folder_.Folder().Read("vantor.dat"), password);

  ASSERT_NO_FATAL_FAILURE(StartAndCancel());
  EXPECT_EQ(folder_.KeyFile(), key);
}

INSTANTIATE_TEST_SUITE_P(PasswordFile, FirstStartTest,
                         ::testing::Values(std::nullopt, std::string()),
                         [](const auto& info) { return info.param ? "Empty" : "Missing"; });

TEST_F(StartTest, KeyOfSpacesAndTildesIsAccepted) {
  ASSERT_NO_FATAL_FAILURE(StartAndCancel({.keyFile = kKeyFile}));
  EXPECT_EQ(folder_.KeyFile(), kKeyFile);
}

struct BadKeyCase {
  const char* name;
  std::optional<std::string> keyFile;  // nullopt: none
};

void PrintTo(const BadKeyCase& c, std::ostream* os) { *os << c.name; }

class BadKeyTest : public StartTest, public ::testing::WithParamInterface<BadKeyCase> {};

TEST_P(BadKeyTest, OneMessageThenExitWithoutLockingOrWriting) {
  if (GetParam().keyFile) folder_.WriteKeyFile(*GetParam().keyFile);
  folder_.WritePasswordFile("\x9A\xB5\xC3\r\n");
  // Straight to the lock screen, were the key not checked first.
  folder_.WriteSettings({"Setup=0"});
  const FolderContent before = folder_.Folder().Content();
  Program& program = Start();
  WindowWatch lock(program, kLockScreenWindow);
  WindowWatch dialog(program, Visible(kSettingsDialog));
  HWND box = program.WaitForWindow(Visible(kMessageBox));
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_NE(ChildTexts(box).find("vantor.key"), std::string::npos) << ChildTexts(box);
  const auto windows = program.Windows();
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(), Visible(WithClass(kDialogBoxClass))), 1);
  ASSERT_TRUE(PressKey(box, VK_RETURN));
  const std::optional<DWORD> code = program.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after the message";
  EXPECT_NE(*code, 0u);
  EXPECT_FALSE(lock.Seen()) << "the lock screen was opened";
  EXPECT_FALSE(dialog.Seen()) << "the settings dialog was shown";
  EXPECT_EQ(ChangesBetween(before, folder_.Folder().Content()), "");
  EXPECT_EQ(folder_.CurrentDir().List(), std::vector<std::string>{});
}

std::string WithCharacter(char c) {
  std::string key = kTestKey;
  key[20] = c;
  return key + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(KeyFile, BadKeyTest,
                         ::testing::Values(BadKeyCase{"MissingWithPassword", std::nullopt},
                                           BadKeyCase{"Empty", std::string()},
                                           BadKeyCase{"FiftyOneCharacters",
                                                      kTestKey.substr(1) + "\r\n"},
                                           BadKeyCase{"ControlCharacter", WithCharacter('\x1F')},
                                           BadKeyCase{"Delete", WithCharacter('\x7F')}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv::e2e
