// The lock screen's activation sequence and the unlock dialog, with the real windows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>

#include "app/flow.hpp"
#include "base/utf8.hpp"
#include "lock/pause_math.hpp"
#include "store/password_file.hpp"
#include "ui/private_messages.hpp"
#include "ui/tick_clock.hpp"
#include "ui/window.hpp"
#include "win_fixture.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

std::string TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return base::Narrow(text);
}

class LockTest : public WinTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(store::SaveStoredPassword("right"), store::SaveResult::Saved);
    FixClock(2026, 12, 22, 13, 5, 9);
  }

  // Shows the lock screen as the settings dialog's OK does, and lets its activation run.
  void Lock() {
    app::LockScreen().Show();
    Pump();
  }
  // A key that produces a character, pressed on the lock screen.
  void PressKey(char c = 'x') {
    SendMessageA(app::LockScreen().Handle(), WM_CHAR, static_cast<WPARAM>(c), 0);
    Pump();
  }
  void Type(const std::string& text) {
    SetWindowTextW(app::Login().passwordBox_.Handle(), base::Wide(text).c_str());
  }
  std::string FailedAttempts() const { return ReadCurrentDirFile("incorrect.txt").value_or(""); }
  std::optional<std::string> TaskLog() const { return ReadCurrentDirFile("tasklog.txt"); }
  // The task-log entries, counted by their date lines at the fixed clock.
  static int EntriesIn(const std::string& log) {
    int entries = 0;
    for (auto at = log.find(kDateLine); at != std::string::npos; at = log.find(kDateLine, at + 1)) {
      ++entries;
    }
    return entries;
  }
  static constexpr char kDateLine[] = "\r\n12/22/2026 1:05:09 PM\r\n";
};

// --- the activation sequence -------------------------------------------------------------------

struct ActivationCase {
  const char* name;
  const char* key;
  std::optional<std::string> value;  // nullopt: key missing
  int expected;                      // see each test

  friend void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.name; }
};

class SysLockActivation : public LockTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(SysLockActivation, TurnsTheSystemLockOnOrLeavesIt) {
  if (GetParam().value) WriteSetting(GetParam().key, *GetParam().value);
  Lock();
  EXPECT_EQ(ScreenSaverRunning(), GetParam().expected == 1);
  EXPECT_EQ(TaskbarEnabled(), GetParam().expected == 0);
}

INSTANTIATE_TEST_SUITE_P(Values, SysLockActivation,
                         ::testing::Values(ActivationCase{"Zero", "SysLock", "0", 0},
                                           ActivationCase{"One", "SysLock", "1", 1},
                                           ActivationCase{"Seven", "SysLock", "7", 0},
                                           ActivationCase{"Letters", "SysLock", "on", 1},
                                           ActivationCase{"Missing", "SysLock", std::nullopt, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class TaskLogActivation : public LockTest, public ::testing::WithParamInterface<ActivationCase> {};

// expected: 1 logs at once with the timer on; 0 leaves the log unwritten with the timer off.
TEST_P(TaskLogActivation, LogsNowAndStartsTheTimerOrStopsIt) {
  if (GetParam().value) WriteSetting(GetParam().key, *GetParam().value);
  Lock();
  EXPECT_EQ(TaskLog().has_value(), GetParam().expected == 1);
  EXPECT_EQ(app::LockScreen().taskLogTimer_.Enabled(), GetParam().expected == 1);
}

INSTANTIATE_TEST_SUITE_P(Values, TaskLogActivation,
                         ::testing::Values(ActivationCase{"Zero", "TaskLog", "0", 0},
                                           ActivationCase{"One", "TaskLog", "1", 1},
                                           ActivationCase{"OneWithLeadingZero", "TaskLog", "01", 1},
                                           ActivationCase{"Seven", "TaskLog", "7", 0},
                                           ActivationCase{"Letters", "TaskLog", "yes", 0},
                                           ActivationCase{"Missing", "TaskLog", std::nullopt, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockTest, OtherTaskLogNumberKeepsTheTimerAsItWas) {
  WriteSetting("Cancel", "1");
  WriteSetting("TaskLog", "1");
  Lock();
  WriteSetting("TaskLog", "7");
  PressKey();
  app::Login().CancelUnlock();
  Pump();
  EXPECT_TRUE(app::LockScreen().taskLogTimer_.Enabled());
}

class CursorActivation : public LockTest, public ::testing::WithParamInterface<ActivationCase> {};

// expected: the change of the cursor display count.
TEST_P(CursorActivation, HidesOrShowsThePointer) {
  if (GetParam().value) WriteSetting(GetParam().key, *GetParam().value);
  const int before = CursorCount();
  Lock();
  EXPECT_EQ(CursorCount() - before, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, CursorActivation,
                         ::testing::Values(ActivationCase{"Zero", "Cursor", "0", -1},
                                           ActivationCase{"One", "Cursor", "1", 1},
                                           ActivationCase{"Seven", "Cursor", "7", 0},
                                           ActivationCase{"Letters", "Cursor", "no", -1},
                                           ActivationCase{"Missing", "Cursor", std::nullopt, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

class StyleActivation : public LockTest, public ::testing::WithParamInterface<ActivationCase> {};

// expected: 1 when the vortex's frame timer runs.
TEST_P(StyleActivation, OnlyTheVortexStartsTheFrameTimer) {
  if (GetParam().value) WriteSetting(GetParam().key, *GetParam().value);
  Lock();
  EXPECT_EQ(app::LockScreen().vortexTimer_.Enabled(), GetParam().expected == 1);
  EXPECT_TRUE(app::LockScreen().IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Values, StyleActivation,
                         ::testing::Values(ActivationCase{"Zero", "Style", "0", 0},
                                           ActivationCase{"One", "Style", "1", 0},
                                           ActivationCase{"Two", "Style", "2", 0},
                                           ActivationCase{"Five", "Style", "5", 1},
                                           ActivationCase{"Seven", "Style", "7", 0},
                                           ActivationCase{"Letters", "Style", "abc", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The timers' ticks as the system sends them and as another program can post them: only a tick
// that is due on the tick clock runs a handler, so the log is written each minute and no oftener.
TEST_F(LockTest, OnlyADueTaskTimerTickAddsAnEntry) {
  std::uint64_t tick = 50'000'000;
  const ui::ScopedTickClock clock([&] { return tick; });
  WriteSetting("TaskLog", "1");
  Lock();
  HWND screen = app::LockScreen().Handle();
  const UINT_PTR task = app::LockScreen().taskLogTimer_.Id();
  for (int i = 0; i < 50; ++i) {
    PostMessageA(screen, WM_TIMER, task, 0);
    PostMessageA(screen, WM_TIMER, app::LockScreen().Keeper().checkTimer_.Id(), 0);
  }
  Pump();
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 1) << "ticks before the minute was up wrote";

  tick += 60'000;
  SendMessageA(screen, WM_TIMER, task, 0);
  SendMessageA(screen, WM_TIMER, task, 0);  // the same minute's again
  SendMessageA(screen, WM_TIMER, app::LockScreen().vortexTimer_.Id(),
               0);  // a vortex frame logs nothing
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 2);

  // A program busy for minutes gets one tick then, not all it missed.
  tick += 3 * 60'000 + 500;
  SendMessageA(screen, WM_TIMER, task, 0);
  SendMessageA(screen, WM_TIMER, task, 0);
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 3);
  tick += 59'500;
  SendMessageA(screen, WM_TIMER, task, 0);
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 4) << "the rhythm was lost after the late tick";

  app::LockScreen().taskLogTimer_.SetEnabled(screen, false);
  tick += 60'000;
  SendMessageA(screen, WM_TIMER, task, 0);
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 4) << "a tick of a timer that is off wrote";
}

// Each activation that logs starts the minute again: the entry after a Cancel is followed by the
// next one a minute after it, not when the minute of an earlier entry is up.
TEST_F(LockTest, AnActivationThroughCancelStartsTheTaskLogMinuteAgain) {
  std::uint64_t tick = 50'000'000;
  const ui::ScopedTickClock clock([&] { return tick; });
  WriteSetting("Cancel", "1");
  WriteSetting("TaskLog", "1");
  Lock();
  HWND screen = app::LockScreen().Handle();
  const UINT_PTR task = app::LockScreen().taskLogTimer_.Id();
  ASSERT_EQ(EntriesIn(TaskLog().value_or("")), 1);

  tick += 21'000;
  PressKey();
  app::Login().CancelUnlock();
  Pump();
  ASSERT_EQ(EntriesIn(TaskLog().value_or("")), 2) << "the activation after Cancel logged nothing";

  tick += 39'000;  // the first entry's minute is up
  SendMessageA(screen, WM_TIMER, task, 0);
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 2) << "logged 39 s after the last entry";

  tick += 21'000;  // a minute after the activation's entry
  SendMessageA(screen, WM_TIMER, task, 0);
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 3);
  tick += 60'000;
  SendMessageA(screen, WM_TIMER, task, 0);
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 4) << "the minute's rhythm was lost";
}

// Another program can post the message that runs an activation: only the system's activations run.
TEST_F(LockTest, PostedActivationMessagesRunNothing) {
  WriteSetting("TaskLog", "1");
  WriteSetting("Cursor", "0");
  Lock();
  const int cursor = CursorCount();
  for (int i = 0; i < 50; ++i) PostMessage(app::LockScreen().Handle(), ui::kRunActivation, 0, 0);
  Pump();
  EXPECT_EQ(EntriesIn(TaskLog().value_or("")), 1);
  EXPECT_EQ(CursorCount(), cursor);
}

TEST_F(LockTest, ActivationCreatesAMissingPasswordFileAndKeepsAnExistingOne) {
  const auto stored = ReadFile("vantor.dat");
  Lock();
  EXPECT_EQ(ReadFile("vantor.dat"), stored);

  DeleteFileW(base::Wide(Path("vantor.dat")).c_str());
  app::LockScreen().Close();
  Lock();
  EXPECT_EQ(ReadFile("vantor.dat"), std::string());
}

// Whether `upper` comes before `lower` among the top-level windows, topmost first.
bool IsAbove(HWND upper, HWND lower) {
  for (HWND window = GetWindow(upper, GW_HWNDNEXT); window;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == lower) return true;
  }
  return false;
}

// Both windows are made topmost, so the style alone proves nothing: a topmost window of the test,
// put above them after they were made, must end below each window that AlwaysOnTop is called on.
TEST_F(LockTest, AlwaysOnTopPutsAWindowInTheTopmostBand) {
  Lock();
  EXPECT_TRUE(lock::AlwaysOnTop(app::Login()));
  ASSERT_TRUE(app::Login().IsOpen());  // opened by the call
  EXPECT_TRUE(GetWindowLongPtrA(app::Login().Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongPtrA(app::LockScreen().Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);

  const std::unique_ptr<std::remove_pointer_t<HWND>, decltype(&DestroyWindow)> other(
      CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP,
                      0, 0, 40, 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr),
      &DestroyWindow);
  ASSERT_NE(other, nullptr);
  ui::Window* const windows[] = {&app::LockScreen(), &app::Login()};
  for (ui::Window* window : windows) {
    // Shown without activation, so no handler of the program runs before the call.
    SetWindowPos(other.get(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ASSERT_TRUE(IsAbove(other.get(), window->Handle()));
    EXPECT_TRUE(lock::AlwaysOnTop(*window));
    EXPECT_TRUE(IsAbove(window->Handle(), other.get()))
        << "still below a topmost window made after it";
  }
}

// A window whose class name another registration holds cannot open, and AlwaysOnTop says so. The
// failed registration is not remembered: once the name is free, the next call registers it.
class ClassTakenWindow : public ui::Window {
 public:
  ClassTakenWindow() {
    static int made = 0;
    className_ = L"MurkveilTakenClass" + std::to_wstring(++made);
  }
  const wchar_t* ClassName() const { return className_.c_str(); }

 private:
  ui::WindowParams Params() const override {
    ui::WindowParams p;
    p.className = className_.c_str();
    p.style = WS_POPUP;
    p.exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    p.x = p.y = 0;
    p.width = p.height = 40;
    return p;
  }
  std::wstring className_;
};

TEST_F(LockTest, AlwaysOnTopSaysWhenAWindowCannotOpenAndAFailedClassIsRegisteredLater) {
  ClassTakenWindow window;
  WNDCLASSEXW taken{};
  taken.cbSize = sizeof taken;
  taken.lpfnWndProc = DefWindowProcW;
  taken.hInstance = GetModuleHandleW(nullptr);
  taken.lpszClassName = window.ClassName();
  ASSERT_NE(RegisterClassExW(&taken), 0);
  EXPECT_FALSE(lock::AlwaysOnTop(window));
  EXPECT_FALSE(window.IsOpen());

  ASSERT_TRUE(UnregisterClassW(window.ClassName(), GetModuleHandleW(nullptr)));
  EXPECT_TRUE(lock::AlwaysOnTop(window));
  ASSERT_TRUE(window.IsOpen());
  EXPECT_TRUE(GetWindowLongPtrW(window.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// --- refusing to go away -----------------------------------------------------------------------

TEST_F(LockTest, LockScreenRefusesEveryCloseOrMinimiseFromOutside) {
  Lock();
  HWND screen = app::LockScreen().Handle();
  SendMessageA(screen, WM_CLOSE, 0, 0);
  SendMessageA(screen, WM_SYSCOMMAND, SC_CLOSE, 0);
  SendMessageA(screen, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(SendMessageA(screen, WM_QUERYENDSESSION, 0, 0), FALSE);
  Pump();
  EXPECT_TRUE(app::LockScreen().IsVisible());
  EXPECT_FALSE(IsIconic(screen));
}

TEST_F(LockTest, LoginRefusesToCloseAndLosesItsCloseEntry) {
  Lock();
  PressKey();
  HWND login = app::Login().Handle();
  SendMessageA(login, WM_CLOSE, 0, 0);
  SendMessageA(login, WM_SYSCOMMAND, SC_CLOSE, 0);
  app::Login().Close();
  Pump();
  EXPECT_TRUE(app::Login().IsVisible());
  EXPECT_EQ(GetMenuState(GetSystemMenu(login, FALSE), SC_CLOSE, MF_BYCOMMAND),
            static_cast<UINT>(-1));
}

// --- key press, OK and Cancel ------------------------------------------------------------------

TEST_F(LockTest, KeyPressShowsTheDialogWithAnEmptyFocusedBox) {
  Lock();
  PressKey('q');
  ASSERT_TRUE(app::Login().IsVisible());
  EXPECT_EQ(TextOf(app::Login().Handle()), "Login");
  EXPECT_EQ(TextOf(app::Login().passwordBox_.Handle()), "");  // the key itself is not typed
  EXPECT_EQ(GetFocus(), app::Login().passwordBox_.Handle());

  Type("half typed");
  // The user clicks the lock screen, whose activation runs, and presses a key there.
  SetForegroundWindow(app::LockScreen().Handle());
  Pump();
  ASSERT_EQ(GetForegroundWindow(), app::LockScreen().Handle());
  PressKey('q');  // the dialog comes back on top, emptied, with the focus in its box
  EXPECT_EQ(TextOf(app::Login().passwordBox_.Handle()), "");
  EXPECT_EQ(GetForegroundWindow(), app::Login().Handle());
  EXPECT_EQ(GetFocus(), app::Login().passwordBox_.Handle());
}

RECT ClientRectOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(LockTest, LoginControlsStandAtTheirPlacesInTabOrder) {
  WriteSetting("Cancel", "1");
  Lock();
  PressKey();
  const lock::Login& login = app::Login();
  // Twips at 15 per pixel: left, top, right, bottom.
  const struct {
    HWND control;
    RECT pixels;
  } places[] = {{login.passwordBox_.Handle(), {72, 8, 227, 31}},
                {login.okButton_.Handle(), {32, 40, 108, 66}},
                {login.cancelButton_.Handle(), {136, 40, 212, 66}}};
  for (const auto& p : places) {
    const RECT r = ClientRectOf(p.control);
    EXPECT_EQ(r.left, p.pixels.left);
    EXPECT_EQ(r.top, p.pixels.top);
    EXPECT_EQ(r.right, p.pixels.right);
    EXPECT_EQ(r.bottom, p.pixels.bottom);
  }
  RECT inner{};
  GetClientRect(login.Handle(), &inner);
  EXPECT_EQ(inner.right, 238);
  EXPECT_EQ(inner.bottom, 72);
  EXPECT_EQ(GetNextDlgTabItem(login.Handle(), login.passwordBox_.Handle(), FALSE),
            login.okButton_.Handle());
  EXPECT_EQ(GetNextDlgTabItem(login.Handle(), login.okButton_.Handle(), FALSE),
            login.cancelButton_.Handle());
  EXPECT_EQ(GetNextDlgTabItem(login.Handle(), login.cancelButton_.Handle(), FALSE),
            login.passwordBox_.Handle());
  EXPECT_TRUE(GetWindowLongA(login.okButton_.Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
  char caption[32] = {};
  GetWindowTextA(GetWindow(login.passwordBox_.Handle(), GW_HWNDPREV), caption, sizeof caption);
  EXPECT_STREQ(caption, "&Password:");  // its access key leads into the box
  EXPECT_EQ(SendMessageA(login.passwordBox_.Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');

  SetFocus(login.okButton_.Handle());
  INPUT keys[4] = {};
  const WORD chord[] = {VK_MENU, 'P'};
  for (int i = 0; i < 2; ++i) {
    keys[i].type = keys[3 - i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = keys[3 - i].ki.wVk = chord[i];
    keys[3 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(4, keys, sizeof(INPUT));
  Pump();
  EXPECT_EQ(GetFocus(), login.passwordBox_.Handle());
}

struct CancelRule {
  const char* name;
  std::optional<std::string> value;
  bool enabled;

  friend void PrintTo(const CancelRule& c, std::ostream* os) { *os << c.name; }
};

class LoginCancelRule : public LockTest, public ::testing::WithParamInterface<CancelRule> {};

TEST_P(LoginCancelRule, CancelSettingEnablesTheButtonAtOpening) {
  if (GetParam().value) WriteSetting("Cancel", *GetParam().value);
  Lock();
  PressKey();
  EXPECT_EQ(IsWindowEnabled(app::Login().cancelButton_.Handle()) != FALSE, GetParam().enabled);
  // Esc reaches the dialog as a click on Cancel whether the button is enabled or not.
  SendMessageA(app::Login().Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(app::Login().IsVisible(), !GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Values, LoginCancelRule,
                         ::testing::Values(CancelRule{"Zero", "0", false},
                                           CancelRule{"One", "1", true},
                                           CancelRule{"Seven", "7", false},
                                           CancelRule{"Letters", "abc", false},
                                           CancelRule{"Missing", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Comparison {
  const char* name;
  std::string stored;
  std::string typed;
  bool unlocks;

  friend void PrintTo(const Comparison& c, std::ostream* os) { *os << c.name; }
};

class PasswordComparison : public LockTest, public ::testing::WithParamInterface<Comparison> {};

TEST_P(PasswordComparison, OnlyTheExactTextUnlocks) {
  ASSERT_EQ(store::SaveStoredPassword(GetParam().stored), store::SaveResult::Saved);
  Lock();
  PressKey();
  Type(GetParam().typed);
  app::Login().TryUnlock();
  Pump();
  if (GetParam().unlocks) {
    EXPECT_EQ(endedWith_, 0);
    EXPECT_FALSE(app::LockScreen().IsOpen());
    EXPECT_EQ(FailedAttempts(), "");
  } else {
    EXPECT_FALSE(endedWith_.has_value());
    EXPECT_TRUE(app::LockScreen().IsVisible());
    EXPECT_EQ(TextOf(app::Login().Handle()), "Invalid Password, try again!");
    EXPECT_EQ(FailedAttempts(), "12/22/2026 1:05:09 PM\r\n");
  }
}

const std::string k60(60, 'p');
const std::string kCyrillic = "\u0430\u0431\u0432\u0433\u0434\u0435";
const std::string kMixed = "\u03B1\u03B2 \u674E\u674E";  // Greek, a blank, Chinese
const std::string kEmoji = "\U0001F512\U0001F511";       // outside the BMP: surrogate pairs

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordComparison,
    ::testing::Values(
        Comparison{"EmptyMatchesEmpty", "", "", true},
        Comparison{"EmptyRefusesText", "", "x", false},
        Comparison{"Exact", "Secret", "Secret", true},
        Comparison{"LetterCase", "Secret", "secret", false},
        Comparison{"TrailingBlank", "Secret", "Secret ", false},
        Comparison{"EmptyBoxRefused", "Secret", "", false},
        Comparison{"SixtyCharacters", k60, k60, true},
        Comparison{"SixtyMinusOne", k60, k60.substr(1), false},
        // Every character is itself, whatever the code page
        // holds: none becomes "?" on the way.
        Comparison{"Cyrillic", kCyrillic, kCyrillic, true},
        Comparison{"CyrillicLookAlike", kCyrillic, "\u0430\u0431\u0432\u0433\u0434\u0436", false},
        Comparison{"QuestionMarksAgainstCyrillic", "??????", kCyrillic, false},
        Comparison{"CyrillicAgainstQuestionMarks", kCyrillic, "??????", false},
        Comparison{"GreekAndChinese", kMixed, kMixed, true},
        Comparison{"LastCharacterOfMixed", kMixed, "\u03B1\u03B2 \u674E\u674F", false},
        Comparison{"Emoji", kEmoji, kEmoji, true},
        Comparison{"OtherEmoji", kEmoji, "\U0001F512\U0001F513", false},
        Comparison{"AccentsOutsideWindows1252", "\u0151\u0142\u00E9", "\u0151\u0142\u00E9", true},
        Comparison{"AccentDropped", "\u0151\u0142\u00E9", "o\u0142\u00E9", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the calls on a thread of their own, as another program's messages come to the program's
// thread, which handles them meanwhile.
void SendFromAnotherThread(const std::function<void()>& calls) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    calls();
    done = true;
  });
  while (!done) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT | QS_SENDMESSAGE);
    ui::PumpMessages();
  }
  other.join();
}

// What another program can send the password box gives nothing away and changes nothing; the
// program's own reading of the box, inside a click on OK that another program sent, still works.
TEST_F(LockTest, PasswordBoxAnswersOnlyTheProgramsOwnThread) {
  Lock();
  PressKey();
  Type("right");
  HWND box = app::Login().passwordBox_.Handle();
  wchar_t text[64] = L"untouched";
  WORD line[64] = {63};
  LRESULT copied = -1, length = -1, lineCopied = -1, passwordChar = 0;
  SendFromAnotherThread([&] {
    copied = SendMessageW(box, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    length = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    lineCopied = SendMessageW(box, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
    SendMessageW(box, EM_SETPASSWORDCHAR, 0, 0);
  });
  passwordChar = SendMessageW(box, EM_GETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(copied, 0);
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(lineCopied, 0);
  EXPECT_EQ(passwordChar, L'*') << "the box shows its text in clear";
  EXPECT_EQ(TextOf(box), "right") << "the program's own thread no longer reads its box";

  SendFromAnotherThread(
      [&] { SendMessageW(app::Login().Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  EXPECT_EQ(endedWith_, 0) << "OK sent from outside did not read the typed password";
}

TEST_F(LockTest, WrongPasswordKeepsTheTextSelectedWithTheFocusInTheBox) {
  Lock();
  PressKey();
  Type("wrong");
  app::Login().TryUnlock();
  Pump();
  HWND box = app::Login().passwordBox_.Handle();
  EXPECT_EQ(TextOf(box), "wrong");
  EXPECT_EQ(GetFocus(), box);
  DWORD start = 1, end = 0;
  SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
}

TEST_F(LockTest, EveryFailedAttemptAddsOneDatedLineInTheCurrentDirectory) {
  Lock();
  PressKey();
  for (int i = 0; i < 3; ++i) {
    Type("nope");
    app::Login().TryUnlock();
  }
  FixClock(2026, 12, 23);  // midnight
  app::Login().TryUnlock();
  EXPECT_EQ(FailedAttempts(),
            "12/22/2026 1:05:09 PM\r\n12/22/2026 1:05:09 PM\r\n12/22/2026 1:05:09 PM\r\n"
            "12/23/2026\r\n");
  EXPECT_FALSE(ReadFile("incorrect.txt").has_value());  // never in the program folder
}

// What the file holds once the lock is up changes nothing: another password written into it, the
// file removed, or a folder in its place. The password the lock came up with still ends it.
TEST_F(LockTest, PasswordFileChangedDuringTheLockChangesNothing) {
  WriteSetting("ShowFailures", "0");  // no message after the unlock to wait out
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::wstring path = base::Wide(Path("vantor.dat"));
  const std::vector<Change> changes = {
      {"another password",
       [] { ASSERT_EQ(store::SaveStoredPassword("other"), store::SaveResult::Saved); }},
      {"removed", [&] { DeleteFileW(path.c_str()); }},
      {"a folder in its place",
       [&] {
         DeleteFileW(path.c_str());
         CreateDirectoryW(path.c_str(), nullptr);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_EQ(store::SaveStoredPassword("s3cret"), store::SaveResult::Saved);
    Lock();
    PressKey();
    change.make();
    Type("other");
    app::Login().TryUnlock();
    Pump();
    EXPECT_FALSE(endedWith_.has_value());
    Type("s3cret");
    app::Login().TryUnlock();
    Pump();
    EXPECT_EQ(endedWith_, 0);
    RemoveDirectoryW(path.c_str());
    endedWith_.reset();
    app::ResetForTesting();
  }
}

TEST_F(LockTest, RightPasswordClosesEverythingAndLiftsTheSystemLockWhateverSysLockHolds) {
  WriteSetting("SysLock", "0");
  app::Main().Open();  // shown: "Setup" is missing
  app::Main().SaveAndClose();
  Pump();
  winapi::BlockSystemKeys();  // as another program might have left them
  winapi::EnableTaskbar(false);
  PressKey();
  Type("right");
  app::Login().TryUnlock();
  EXPECT_EQ(endedWith_, 0);
  EXPECT_FALSE(app::Main().IsOpen());
  EXPECT_FALSE(app::LockScreen().IsOpen());
  EXPECT_FALSE(ScreenSaverRunning());
  EXPECT_TRUE(TaskbarEnabled());
}

TEST_F(LockTest, CancelReturnsToTheLockScreenAndRunsTheActivationAgain) {
  WriteSetting("Cancel", "1");
  WriteSetting("TaskLog", "1");
  Lock();
  PressKey();
  Type("wrong");
  app::Login().TryUnlock();
  Pump();
  app::Login().CancelUnlock();
  Pump();
  EXPECT_FALSE(app::Login().IsVisible());
  EXPECT_TRUE(app::LockScreen().IsVisible());
  EXPECT_EQ(GetForegroundWindow(), app::LockScreen().Handle());
  const std::string log = TaskLog().value_or("");
  // Two entries: the first activation and the one after Cancel.
  EXPECT_NE(log.find("\r\n\r\n\r\n"), std::string::npos);
  EXPECT_EQ(EntriesIn(log), 2);

  PressKey();  // the dialog comes back with an empty box and the failure caption kept
  EXPECT_TRUE(app::Login().IsVisible());
  EXPECT_EQ(TextOf(app::Login().passwordBox_.Handle()), "");
  EXPECT_EQ(TextOf(app::Login().Handle()), "Invalid Password, try again!");
}

struct CursorRun {
  const char* name;
  const char* cursor;
  int afterActivation, afterKeyPress, afterCancel;  // the display count's changes, cumulated

  friend void PrintTo(const CursorRun& c, std::ostream* os) { *os << c.name; }
};

class CursorCountRun : public LockTest, public ::testing::WithParamInterface<CursorRun> {};

// Activation, key press (show), the dialog's activation (show), Cancel (the setting), and the
// lock screen's activation once more.
TEST_P(CursorCountRun, FollowsTheOrderOfTheCalls) {
  WriteSetting("Cursor", GetParam().cursor);
  WriteSetting("Cancel", "1");
  const int start = CursorCount();
  Lock();
  EXPECT_EQ(CursorCount() - start, GetParam().afterActivation);
  PressKey();
  EXPECT_EQ(CursorCount() - start, GetParam().afterKeyPress);
  app::Login().CancelUnlock();
  Pump();
  EXPECT_EQ(CursorCount() - start, GetParam().afterCancel);
}

INSTANTIATE_TEST_SUITE_P(Values, CursorCountRun,
                         ::testing::Values(CursorRun{"Hidden", "0", -1, 1, -1},
                                           CursorRun{"Shown", "1", 1, 3, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the pause after wrong passwords
// --------------------------------------------------------------

class PauseTest : public LockTest {
 protected:
  void SetUp() override {
    LockTest::SetUp();
    WriteSetting("ShowFailures", "0");  // the message after unlocking has tests of its own
  }

  // Wrong passwords, each after whatever pause the one before cost.
  void Fail(int times = 1) {
    for (int i = 0; i < times; ++i) {
      tick_ += lock::kLongestPause;
      Type("wrong");
      app::Login().TryUnlock();
    }
    Pump();
  }
  int Logged() const {
    const std::string log = FailedAttempts();
    int lines = 0;
    for (auto at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 1))
      ++lines;
    return lines;
  }
  // Every way an attempt reaches the dialog: OK clicked, Return in the box, the button's id sent
  // from outside. Whether any of them was taken shows in the log or the end of the program.
  void AttemptEveryWay(const std::string& text) {
    Type(text);
    app::Login().TryUnlock();
    HWND box = app::Login().passwordBox_.Handle();
    SetFocus(box);
    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(box, WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump();
    SendMessageA(app::Login().Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
  }
  std::string PauseText() const { return TextOf(app::Login().pauseLine_.Handle()); }
  bool PauseShown() const { return IsWindowVisible(app::Login().pauseLine_.Handle()) != FALSE; }
  // The countdown's timer, as the system sends it.
  void Tick() {
    SendMessageA(app::Login().Handle(), WM_TIMER, app::Login().pauseTimer_.Id(), 0);
    Pump();
  }
  static int InnerHeight() {
    RECT inner{};
    GetClientRect(app::Login().Handle(), &inner);
    return inner.bottom;
  }

  std::uint64_t tick_ = 50'000'000;  // the system's tick count, in ms

 private:
  ui::ScopedTickClock ticks_{[this] { return tick_; }};
};

// Each row: the failure, then the pause it costs in ms. During the pause neither a wrong nor the
// right password is read or logged, however it comes; one millisecond before its end too.
TEST_F(PauseTest, FromTheFourthFailureEachPauseRefusesEveryAttemptUntilItEnds) {
  const std::uint32_t pauses[] = {0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  Lock();
  PressKey();
  for (std::size_t i = 0; i < std::size(pauses); ++i) {
    SCOPED_TRACE("failure " + std::to_string(i + 1));
    Fail();
    ASSERT_EQ(Logged(), static_cast<int>(i + 1));
    EXPECT_EQ(TextOf(app::Login().Handle()), "Invalid Password, try again!");
    EXPECT_EQ(PauseShown(), pauses[i] > 0);
    EXPECT_EQ(app::Login().okButton_.Enabled(), pauses[i] == 0);
    if (pauses[i] == 0) continue;
    AttemptEveryWay("wrong");
    AttemptEveryWay("right");
    tick_ += pauses[i] - 1;
    AttemptEveryWay("right");
    EXPECT_EQ(Logged(), static_cast<int>(i + 1)) << "an attempt was taken during the pause";
    EXPECT_FALSE(endedWith_.has_value()) << "unlocked during the pause";
    EXPECT_EQ(TextOf(app::Login().passwordBox_.Handle()), "right") << "the box keeps what is typed";
    // The system's next tick: none comes sooner than its shortest interval.
    tick_ += USER_TIMER_MINIMUM;
    Tick();
    EXPECT_FALSE(PauseShown());
    EXPECT_TRUE(app::Login().okButton_.Enabled());
  }
  // The right password after the pause unlocks at once, with nothing more logged.
  tick_ += 30000;
  Type("right");
  app::Login().TryUnlock();
  EXPECT_EQ(endedWith_, 0);
  EXPECT_EQ(Logged(), static_cast<int>(std::size(pauses)));
  EXPECT_EQ(app::Failures().Read().failures, 0u) << "the count is not back to zero";
}

// The line of its own under the box, once a second a second less; the dialog grows by it and
// the buttons move below it, and all goes back when the pause ends.
TEST_F(PauseTest, CountdownLineStandsUnderTheBoxAndCountsDownEachSecond) {
  Lock();
  PressKey();
  Fail(3);
  const int before = InnerHeight();
  Fail(5);  // the eighth: 16 s
  ASSERT_TRUE(PauseShown());
  EXPECT_EQ(PauseText(), "Next try in 16 seconds");
  EXPECT_EQ(InnerHeight(), before + 20);
  const RECT line = ClientRectOf(app::Login().pauseLine_.Handle());
  const RECT box = ClientRectOf(app::Login().passwordBox_.Handle());
  const RECT ok = ClientRectOf(app::Login().okButton_.Handle());
  EXPECT_GE(line.top, box.bottom);
  EXPECT_LE(line.bottom, ok.top);
  EXPECT_EQ(ok.top, 60);
  EXPECT_EQ(ClientRectOf(app::Login().cancelButton_.Handle()).top, 60);

  tick_ += 400;
  Tick();
  EXPECT_EQ(PauseText(), "Next try in 16 seconds");
  tick_ += 600;
  Tick();
  EXPECT_EQ(PauseText(), "Next try in 15 seconds");
  tick_ += 14'000;
  Tick();
  EXPECT_EQ(PauseText(), "Next try in 1 second");
  tick_ += 1000;
  Tick();
  EXPECT_FALSE(PauseShown());
  EXPECT_EQ(InnerHeight(), before);
  EXPECT_EQ(ClientRectOf(app::Login().okButton_.Handle()).top, 40);
}

// Esc and Cancel still close the dialog; the pause goes on meanwhile, and the next dialog shows
// what is left of it. Changing the date or the time skips none of it.
TEST_F(PauseTest, PauseGoesOnWhileTheDialogIsClosedAndNoDateChangeSkipsIt) {
  WriteSetting("Cancel", "1");
  Lock();
  PressKey();
  Fail(6);  // 4 s
  SendMessageA(app::Login().Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Pump();
  EXPECT_FALSE(app::Login().IsVisible());
  EXPECT_TRUE(app::LockScreen().IsVisible());
  tick_ += 2500;
  FixClock(2027, 12, 22, 13, 5, 9);  // a year on
  PressKey();
  ASSERT_TRUE(app::Login().IsVisible());
  EXPECT_EQ(PauseText(), "Next try in 2 seconds");
  AttemptEveryWay("right");
  EXPECT_FALSE(endedWith_.has_value());
  EXPECT_EQ(Logged(), 6);
  tick_ += 1500;
  AttemptEveryWay("right");
  EXPECT_EQ(endedWith_, 0);
}

// A lock killed during a pause: the one its guardian brings back, handed the memory of the
// failures, goes on with the count and what is left of the pause.
TEST_F(PauseTest, LockBroughtBackGoesOnWithTheCountAndThePause) {
  WriteSetting("Setup", "0");
  app::Main().Open();  // as the first lock of a run
  Pump();
  PressKey();
  Fail(6);  // 4 s
  HANDLE handedOver = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), app::Failures().Section(), GetCurrentProcess(),
                              &handedOver, 0, FALSE, DUPLICATE_SAME_ACCESS));
  app::ResetForTesting();  // the lock is gone, and everything it held
  Pump();
  tick_ += 1000;

  app::BringBack(winapi::SystemState::Unpack(0), handedOver);
  app::Main().SetStartMode(settings::SettingsDialog::StartMode::Lock);
  app::Main().Open();
  Pump();
  PressKey();
  EXPECT_EQ(PauseText(), "Next try in 3 seconds");
  AttemptEveryWay("right");
  EXPECT_FALSE(endedWith_.has_value());
  tick_ += 3000;
  Fail();  // the seventh in a row: 8 s
  EXPECT_EQ(PauseText(), "Next try in 8 seconds");
  EXPECT_EQ(app::Failures().Read().failures, 7u);
  winapi::ResetSystemLockForTesting();
}

// A lock brought back compares with the password the first lock read, as it was handed over with
// the memory of the failures: the file rewritten with another password, removed or made a folder
// meanwhile changes nothing.
struct PasswordFileChange {
  const char* name;
  void (*change)(const std::string& file);
  friend void PrintTo(const PasswordFileChange& c, std::ostream* os) { *os << c.name; }
};

class HandedPassword : public PauseTest,
                       public ::testing::WithParamInterface<PasswordFileChange> {};

TEST_P(HandedPassword, IsTheOneALockBroughtBackComparesWith) {
  WriteSetting("Setup", "0");
  WriteSetting("ShowFailures", "0");  // no message after the unlock to wait out
  app::Main().Open();                 // as the first lock of a run
  Pump();
  HANDLE handedOver = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), app::Failures().Section(), GetCurrentProcess(),
                              &handedOver, 0, FALSE, DUPLICATE_SAME_ACCESS));
  GetParam().change(Path("vantor.dat"));
  app::ResetForTesting();
  Pump();

  app::BringBack(winapi::SystemState::Unpack(0), handedOver);
  app::Main().SetStartMode(settings::SettingsDialog::StartMode::Lock);
  app::Main().Open();
  Pump();
  ASSERT_TRUE(app::LockScreen().IsVisible());
  PressKey();
  AttemptEveryWay("other");
  EXPECT_FALSE(endedWith_.has_value()) << "the password the file holds now unlocked";
  AttemptEveryWay("right");
  EXPECT_EQ(endedWith_, 0);
  winapi::ResetSystemLockForTesting();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HandedPassword,
    ::testing::Values(PasswordFileChange{"Rewritten",
                                         [](const std::string&) {
                                           ASSERT_EQ(store::SaveStoredPassword("other"),
                                                     store::SaveResult::Saved);
                                         }},
                      PasswordFileChange{
                          "Removed",
                          [](const std::string& file) { ASSERT_TRUE(DeleteFileA(file.c_str())); }},
                      PasswordFileChange{"MadeAFolder",
                                         [](const std::string& file) {
                                           ASSERT_TRUE(DeleteFileA(file.c_str()));
                                           ASSERT_TRUE(CreateDirectoryA(file.c_str(), nullptr));
                                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// A restart ends every process of the lock: while locked, the program is named for the next
// sign-in, straight into the lock, until the right password; "RelockAfterRestart" 0 names it not.
TEST_F(PauseTest, TheNextSignInLocksUntilTheRightPassword) {
  WriteSetting("Setup", "0");
  WriteSetting("ShowFailures", "0");
  EXPECT_EQ(winapi::StartAtNextSignInCommand(), L"");
  app::Main().Open();
  Pump();
  ASSERT_TRUE(app::LockScreen().IsVisible());
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectory(MAX_PATH, folder);
  EXPECT_EQ(winapi::StartAtNextSignInCommand(),
            L"\"" + base::Wide(store::ProgramPath()) + L"\" /signin \"" + folder + L"\"");
  PressKey();
  AttemptEveryWay("wrong");
  EXPECT_NE(winapi::StartAtNextSignInCommand(), L"") << "a wrong password took the name away";
  AttemptEveryWay("right");
  EXPECT_EQ(endedWith_, 0);
  EXPECT_EQ(winapi::StartAtNextSignInCommand(), L"");
  winapi::ResetSystemLockForTesting();
}

TEST_F(PauseTest, RelockAfterRestartAtZeroNamesNothingForTheNextSignIn) {
  WriteSetting("Setup", "0");
  WriteSetting("RelockAfterRestart", "0");
  app::Main().Open();
  Pump();
  ASSERT_TRUE(app::LockScreen().IsVisible());
  EXPECT_EQ(winapi::StartAtNextSignInCommand(), L"");
  winapi::ResetSystemLockForTesting();
}

// A record that cannot be read, or none handed over, is the longest pause, never none.
TEST_F(PauseTest, LockBroughtBackWithoutItsRecordWaitsTheLongestPause) {
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // a handle, but no memory
  for (const HANDLE handed : {HANDLE{nullptr}, event}) {
    app::BringBack(winapi::SystemState::Unpack(0), handed);
    app::Main().SetStartMode(settings::SettingsDialog::StartMode::Lock);
    app::Main().Open();
    Pump();
    PressKey();
    EXPECT_EQ(PauseText(), "Next try in 30 seconds");
    AttemptEveryWay("right");
    EXPECT_FALSE(endedWith_.has_value());
    app::ResetForTesting();
    Pump();
  }
  CloseHandle(event);
  winapi::ResetSystemLockForTesting();
}

// --- telling the owner after the right password -------------------------------------------------

struct ReportCase {
  const char* name;
  int failures;
  std::optional<std::string> showFailures;  // nullopt: the key is missing
  bool told;

  friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

class UnlockReport : public PauseTest, public ::testing::WithParamInterface<ReportCase> {};

// The message comes only once the screen is given back, and the program ends when it is closed.
TEST_P(UnlockReport, RightPasswordTellsOfTheFailuresOnceTheScreenIsGivenBack) {
  if (GetParam().showFailures) {
    WriteSetting("ShowFailures", *GetParam().showFailures);
  } else {
    WritePrivateProfileStringA("Murkveil", "ShowFailures", nullptr, Path("vantor.ini").c_str());
  }
  Lock();  // with the system lock: "SysLock" is missing
  ASSERT_TRUE(ScreenSaverRunning());
  PressKey();
  for (int i = 0; i < GetParam().failures; ++i) {
    FixClock(2026, 12, 22, 13, 5, 9 + i * 7);
    Fail();
    tick_ += 60'000;
  }
  std::atomic<bool> lockGone{false}, systemGivenBack{false}, endedBefore{false};
  HWND screen = app::LockScreen().Handle(), login = app::Login().Handle();
  {
    MessageBoxes boxes([&] {
      lockGone = !IsWindow(screen) && !IsWindowVisible(login);
      systemGivenBack = !ScreenSaverRunning() && TaskbarEnabled();
      endedBefore = endedWith_.has_value();
    });
    Type("right");
    app::Login().TryUnlock();  // returns once the message, if any, is answered
    const auto seen = boxes.Seen();
    ASSERT_EQ(seen.size(), GetParam().told ? 1u : 0u);
    if (GetParam().told) {
      EXPECT_EQ(seen[0].caption, "Murkveil");
      const std::string log = ReadCurrentDirFile("incorrect.txt").value_or("");
      EXPECT_EQ(seen[0].text,
                std::to_string(GetParam().failures) +
                    " attempts to unlock failed while the screen was locked.\n\nFirst: "
                    "12/22/2026 1:05:09 PM\nLast: 12/22/2026 1:05:" +
                    std::to_string(9 + (GetParam().failures - 1) * 7) +
                    " PM\n\nEach is listed in\n" + currentDir_ + "\\incorrect.txt");
      EXPECT_TRUE(lockGone) << "the lock was still up under the message";
      EXPECT_TRUE(systemGivenBack) << "the system lock was still on under the message";
      EXPECT_FALSE(endedBefore) << "the program ended before the message";
    }
  }
  EXPECT_EQ(endedWith_, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnlockReport,
                         ::testing::Values(ReportCase{"FiveTold", 5, std::nullopt, true},
                                           ReportCase{"TwoToldWithOne", 2, "1", true},
                                           ReportCase{"NoneNothingShown", 0, std::nullopt, false},
                                           ReportCase{"SwitchedOff", 5, "0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv::testing
