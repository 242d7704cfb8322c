// The system lock: the calls it makes, their real effect, the keyboard block and what a crash
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "win_fixture.hpp"
#include "winapi/keyboard_block.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

// One record serves the three system calls; `what` tells which was made, and fields that do not
// belong to that kind keep their defaults.
struct Call {
  std::string what;
  UINT action = 0, param = 0, winIni = 0;
  bool hasValue = false;
  std::string className, windowName;
  bool nullName = false;
  BOOL enable = 0;
};
// Filled in call order and shared by the tests, so a test that counts or indexes calls clears it
// first.
std::vector<Call> g_calls;
// The recorder hands this handle out and never uses it as a window, so a made-up value will do.
// Null plays a desktop without a taskbar.
HWND g_trayForTest = reinterpret_cast<HWND>(0x1234);

// The accessibility settings as the recorder's system keeps them.
STICKYKEYS g_sticky{sizeof(STICKYKEYS), 0};
FILTERKEYS g_filter{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
TOGGLEKEYS g_toggle{sizeof(TOGGLEKEYS), 0};

// A set replaces the whole structure, timings included, so a caller that wants to change one flag
// has to read the rest first. `value` must point to the same type as `system`.
template <class Settings>
void Exchange(Settings& system, PVOID value, bool set) {
  auto* given = static_cast<Settings*>(value);
  if (set) {
    system = *given;
  } else {
    *given = system;
  }
}

// Logs the call, then plays the system for the accessibility settings, so a later get sees what an
// earlier set wrote. Of the pointer only its presence is logged, as the caller's structure may be
// gone by the time a test looks.
BOOL WINAPI RecordSpi(UINT action, UINT param, PVOID value, UINT winIni) {
  Call c;
  c.what = "spi", c.action = action, c.param = param, c.winIni = winIni,
  c.hasValue = value != nullptr;
  g_calls.push_back(c);
  switch (action) {
    case SPI_GETSTICKYKEYS:
    case SPI_SETSTICKYKEYS:
      // Get and set share a branch; the comparison picks the direction of the copy.
      Exchange(g_sticky, value, action == SPI_SETSTICKYKEYS);
      break;
    case SPI_GETFILTERKEYS:
    case SPI_SETFILTERKEYS:
      Exchange(g_filter, value, action == SPI_SETFILTERKEYS);
      break;
    case SPI_GETTOGGLEKEYS:
    case SPI_SETTOGGLEKEYS:
      Exchange(g_toggle, value, action == SPI_SETTOGGLEKEYS);
      break;
    default:
      break;
  }
  return TRUE;
}

bool IsAccessibilityCall(const Call& c) {
  switch (c.action) {
    case SPI_GETSTICKYKEYS:
    case SPI_SETSTICKYKEYS:
    case SPI_GETFILTERKEYS:
    case SPI_SETFILTERKEYS:
    case SPI_GETTOGGLEKEYS:
    case SPI_SETTOGGLEKEYS:
      return c.what == "spi";
    default:
      return false;
  }
}

long CountCalls(UINT action) {
  return std::count_if(g_calls.begin(), g_calls.end(),
                       [&](const Call& c) { return c.what == "spi" && c.action == action; });
}
// `windowName` in the record is empty both for a null pointer and for an empty title, so
// `nullName` keeps the two apart: FindWindow takes null as any title, but an empty string as an
// empty title.
HWND WINAPI RecordFind(LPCWSTR className, LPCWSTR windowName) {
  Call c;
  c.what = "find";
  c.className = base::Narrow(className);
  c.nullName = windowName == nullptr;
  if (windowName) c.windowName = base::Narrow(windowName);
  g_calls.push_back(c);
  return g_trayForTest;
}
// The handle is dropped; a test sees that the call was made and which way it went.
BOOL WINAPI RecordEnable(HWND, BOOL enable) {
  Call c;
  c.what = "enable";
  c.enable = enable;
  g_calls.push_back(c);
  return TRUE;
}
// The functions must stand in the order of the members of SystemLockApi. Being static, the table
// outlives the scoped objects that hold its address.
const winapi::SystemLockApi kRecorder{RecordSpi, RecordFind, RecordEnable};

class SystemLockTest : public WinTest {};

TEST_F(SystemLockTest, PassesTheArgumentsOfEachCall) {
  g_calls.clear();
  {
    const winapi::ScopedSystemLockApi recorder(&kRecorder);
    winapi::BlockSystemKeys();
    winapi::EnableTaskbar(false);
    winapi::RestoreSystemKeys();
    winapi::EnableTaskbar(true);
    g_trayForTest = nullptr;  // no taskbar: nothing to enable
    winapi::EnableTaskbar(true);
    // The handle is a global, so it goes back for the tests that follow.
    g_trayForTest = reinterpret_cast<HWND>(0x1234);
  }
  // The accessibility hotkeys have a test of their own.
  std::erase_if(g_calls, IsAccessibilityCall);

  // Lock gives spi, find, enable; release gives the same three; the call without a taskbar adds
  // one find: 3 + 3 + 1 = 7. An assert, because the indexes below would otherwise run past the
  // end.
  ASSERT_EQ(g_calls.size(), 7u);
  EXPECT_EQ(g_calls[0].what, "spi");
  EXPECT_EQ(g_calls[0].action, 97u);
  EXPECT_EQ(g_calls[0].param, 0xFFFFFFFFu);
  EXPECT_TRUE(g_calls[0].hasValue);
  EXPECT_EQ(g_calls[0].winIni, 0u);
  EXPECT_EQ(g_calls[1].what, "find");
  EXPECT_EQ(g_calls[1].className, "Shell_traywnd");
  EXPECT_FALSE(g_calls[1].nullName);  // an empty title, not a null pointer
  EXPECT_EQ(g_calls[1].windowName, "");
  EXPECT_EQ(g_calls[2].what, "enable");
  EXPECT_EQ(g_calls[2].enable, FALSE);
  EXPECT_EQ(g_calls[3].param, 0u);
  EXPECT_EQ(g_calls[3].action, 97u);
  EXPECT_EQ(g_calls[5].what, "enable");
  // A BOOL is true for any nonzero value, so this compares with FALSE rather than with TRUE.
  EXPECT_NE(g_calls[5].enable, FALSE);
  EXPECT_EQ(g_calls[6].what, "find");  // and no enable after it
}

// Sticky, Filter and Toggle Keys raise dialogs of the system above any program: their hotkeys go
// off while locked, and exactly what was there comes back at the unlock, whatever else they hold.
TEST_F(SystemLockTest, AccessibilityHotkeysAreOffWhileLockedAndComeBackExactlyOnce) {
  g_sticky.dwFlags = SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY | SKF_HOTKEYSOUND;
  g_filter.dwFlags = FKF_AVAILABLE | FKF_HOTKEYACTIVE;
  // Three different timings show that the whole structure survives the lock, not just its flags.
  g_filter.iWaitMSec = 300, g_filter.iDelayMSec = 500, g_filter.iBounceMSec = 70;
  g_toggle.dwFlags = TKF_AVAILABLE;  // its hotkey already off: nothing to switch
  // Copies taken before the lock, as the globals themselves change under it.
  const STICKYKEYS sticky = g_sticky;
  const FILTERKEYS filter = g_filter;
  const TOGGLEKEYS toggle = g_toggle;
  g_calls.clear();
  const winapi::ScopedSystemLockApi recorder(&kRecorder);

  winapi::BlockSystemKeys();
  EXPECT_EQ(g_sticky.dwFlags, sticky.dwFlags & ~SKF_HOTKEYACTIVE);
  EXPECT_EQ(g_filter.dwFlags, filter.dwFlags & ~FKF_HOTKEYACTIVE);
  EXPECT_EQ(g_filter.iDelayMSec, filter.iDelayMSec);
  EXPECT_EQ(CountCalls(SPI_SETTOGGLEKEYS), 0);
  // A later activation must not take the locked state for the original one.
  winapi::BlockSystemKeys();
  // Still one write after two blocks: the second finds the hotkeys already off and must neither
  // write again nor save that state.
  EXPECT_EQ(CountCalls(SPI_SETSTICKYKEYS), 1);
  EXPECT_EQ(CountCalls(SPI_SETFILTERKEYS), 1);

  winapi::RestoreSystemKeys();
  EXPECT_EQ(g_sticky.dwFlags, sticky.dwFlags);
  EXPECT_EQ(g_filter.dwFlags, filter.dwFlags);
  EXPECT_EQ(g_filter.iWaitMSec, filter.iWaitMSec);
  EXPECT_EQ(g_filter.iBounceMSec, filter.iBounceMSec);
  EXPECT_EQ(g_toggle.dwFlags, toggle.dwFlags);
  winapi::RestoreSystemKeys();
  // One write turned the hotkeys off and one brought them back; the second restore has nothing
  // left to give back and adds none.
  EXPECT_EQ(CountCalls(SPI_SETSTICKYKEYS), 2);
  EXPECT_EQ(CountCalls(SPI_SETFILTERKEYS), 2);
  EXPECT_EQ(CountCalls(SPI_SETTOGGLEKEYS), 0);
}

// A lock brought back after a kill finds the hotkeys off: it takes what the first lock found from
// its guardian, and the unlock gives that back, once.
TEST_F(SystemLockTest, HotkeysBeforeTheFirstLockSurviveALockBroughtBack) {
  g_sticky.dwFlags = SKF_AVAILABLE | SKF_HOTKEYACTIVE;
  g_calls.clear();
  const winapi::ScopedSystemLockApi recorder(&kRecorder);
  // Has to be taken before the block, while the hotkey flag is still set; the 32-bit value is all
  // that passes to the second lock.
  const std::uint32_t handedOver = winapi::RememberSystemState().Pack();
  winapi::BlockSystemKeys();  // the first lock, then killed
  ASSERT_EQ(g_sticky.dwFlags, SKF_AVAILABLE);

  // Clears what the process remembers but leaves `g_sticky` locked, just as system settings
  // outlive a killed process.
  winapi::ResetSystemLockForTesting();  // the lock brought back: a new process
  winapi::AdoptSystemState(winapi::SystemState::Unpack(handedOver));
  // The answer must come from the adopted state, since reading the settings now would give hotkeys
  // off.
  EXPECT_EQ(winapi::RememberSystemState().Pack(), handedOver)
      << "the locked state taken as the original";
  winapi::BlockSystemKeys();
  winapi::RestoreSystemKeys();
  winapi::RestoreSystemKeys();
  EXPECT_EQ(g_sticky.dwFlags, SKF_AVAILABLE | SKF_HOTKEYACTIVE);
  EXPECT_EQ(CountCalls(SPI_SETSTICKYKEYS), 2);  // off once, back once
}

TEST_F(SystemLockTest, LocksAndReleasesTheRealFlagTaskbarAndKeyboard) {
  // No recorder here: the calls change the real desktop, which needs a taskbar to be there. Window
  // class names ignore case, so this spelling finds Shell_TrayWnd.
  ASSERT_NE(FindWindowA("Shell_traywnd", ""), nullptr);
  winapi::BlockSystemKeys();
  winapi::EnableTaskbar(false);
  EXPECT_TRUE(ScreenSaverRunning());
  EXPECT_FALSE(TaskbarEnabled());
  EXPECT_TRUE(winapi::KeyboardBlockOn());
  winapi::RestoreSystemKeys();
  winapi::EnableTaskbar(true);
  EXPECT_FALSE(ScreenSaverRunning());
  EXPECT_TRUE(TaskbarEnabled());
  EXPECT_FALSE(winapi::KeyboardBlockOn());
}

TEST_F(SystemLockTest, ATaskbarClassWindowWithATitleIsNotTheTaskbar) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Shell_TrayWnd";
  RegisterClassA(&wc);
  // A top-level window of the taskbar's class, which a search by class alone could return. Only
  // the empty title in the search tells the real taskbar from it.
  HWND titled = CreateWindowExA(0, wc.lpszClassName, "not the taskbar", WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(titled, nullptr);
  winapi::EnableTaskbar(false);
  EXPECT_TRUE(IsWindowEnabled(titled));
  EXPECT_FALSE(TaskbarEnabled());
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(titled);
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
}

struct KeyCase {
  const char* name;
  std::uint32_t vk;
  bool alt, ctrl, blocked;

  // Found by GoogleTest through the argument's type; a failure then prints the case name instead
  // of raw bytes.
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// Needs no window fixture: the decision depends on the key and the two modifiers alone.
class BlockedKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BlockedKeys, OnlyTheShellCombinationsAreSwallowed) {
  EXPECT_EQ(winapi::IsBlockedKey({GetParam().vk, GetParam().alt, GetParam().ctrl}),
            GetParam().blocked);
}

// Tab is blocked with Alt, Esc with Alt or Ctrl, and the Windows keys with or without a modifier.
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BlockedKeys,
                         ::testing::Values(KeyCase{"AltTab", VK_TAB, true, false, true},
                                           KeyCase{"AltEsc", VK_ESCAPE, true, false, true},
                                           KeyCase{"CtrlEsc", VK_ESCAPE, false, true, true},
                                           KeyCase{"LeftWindows", VK_LWIN, false, false, true},
                                           KeyCase{"RightWindowsWithCtrl", VK_RWIN, false, true,
                                                   true},
                                           KeyCase{"Tab", VK_TAB, false, false, false},
                                           KeyCase{"Esc", VK_ESCAPE, false, false, false},
                                           KeyCase{"Enter", VK_RETURN, false, false, false},
                                           KeyCase{"Backspace", VK_BACK, false, false, false},
                                           KeyCase{"Home", VK_HOME, false, false, false},
                                           KeyCase{"End", VK_END, false, false, false},
                                           KeyCase{"Shift", VK_SHIFT, false, false, false},
                                           KeyCase{"Letter", 'A', false, false, false},
                                           KeyCase{"AltF4", VK_F4, true, false, false},
                                           KeyCase{"CtrlA", 'A', false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window of the test that counts the keys that reach it.
class KeySink {
 public:
  // Injected keys go to the window with the focus, so the sink takes the foreground and the focus.
  // The class stays registered after the first sink; a later registration fails and the window is
  // made from the existing class.
  KeySink() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MurkveilTestKeySink";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "sink", WS_POPUP | WS_VISIBLE, 0, 0,
                            100, 100, nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
  }
  ~KeySink() { DestroyWindow(hwnd_); }
  // Static because the window procedure has no object to reach. The list outlives a sink, so tests
  // clear it before the keys they want to count.
  static std::vector<UINT>& Keys() {
    static std::vector<UINT> keys;
    return keys;
  }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Keys pressed while Alt is held arrive as WM_SYSKEYDOWN, so both messages count. Key releases
    // are left out, which gives one entry per press.
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) Keys().push_back(static_cast<UINT>(w));
    return DefWindowProcA(h, msg, w, l);
  }
  HWND hwnd_;
};

// Presses the keys in order and releases them in reverse: Ctrl, Esc becomes Ctrl down, Esc down,
// Esc up, Ctrl up. No key is left held for the next chord.
void Press(std::initializer_list<WORD> chord) {
  std::vector<INPUT> in;
  for (WORD vk : chord) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    in.push_back(i);
  }
  for (auto it = chord.end(); it != chord.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    // The iterator starts past the last key, so it steps back before it reads.
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  // One call for the whole chord, so that no other input can slip in between its events.
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

TEST_F(SystemLockTest, KeyboardBlockSwallowsShellKeysAndLetsTypingThrough) {
  KeySink sink;
  Pump();
  winapi::BlockSystemKeys();
  KeySink::Keys().clear();
  Press({VK_MENU, VK_TAB});
  Press({VK_CONTROL, VK_ESCAPE});
  Press({VK_CONTROL, VK_SHIFT, VK_ESCAPE});
  Press({VK_LWIN});
  Pump();
  // Modifiers may still reach the window; what must be absent is the key that completes the
  // combination.
  for (UINT k : KeySink::Keys()) {
    EXPECT_NE(k, static_cast<UINT>(VK_TAB));
    EXPECT_NE(k, static_cast<UINT>(VK_ESCAPE));
    EXPECT_NE(k, static_cast<UINT>(VK_LWIN));
  }
  KeySink::Keys().clear();
  Press({'A'});
  Press({VK_TAB});
  Press({VK_ESCAPE});
  Press({VK_SHIFT, VK_END});
  Pump();
  // The exact list and order matter here: nothing lost, nothing doubled, and Shift ahead of End.
  EXPECT_EQ(KeySink::Keys(), (std::vector<UINT>{'A', VK_TAB, VK_ESCAPE, VK_SHIFT, VK_END}));

  winapi::RestoreSystemKeys();  // the unlock: everything goes through again
  KeySink::Keys().clear();
  Press({VK_CONTROL, VK_ESCAPE});
  Pump();
  // Also shows that the sink does see Ctrl+Esc when nothing blocks it, which gives the absence
  // checks above their meaning.
  EXPECT_EQ(KeySink::Keys(), (std::vector<UINT>{VK_CONTROL, VK_ESCAPE}));
}

TEST_F(SystemLockTest, KeyboardBlockSurvivesItsRearming) {
  KeySink sink;
  winapi::BlockSystemKeys();
  // The wait pumps messages instead of sleeping, so the thread's timers and hooks keep being
  // served meanwhile.
  const DWORD until = GetTickCount() + 2500;  // past one re-arming
  while (GetTickCount() < until) Pump();
  EXPECT_TRUE(winapi::KeyboardBlockOn());
  KeySink::Keys().clear();
  // The flag alone could be on while keys slip through, so a real chord is tried as well.
  Press({VK_MENU, VK_TAB});
  Pump();
  for (UINT k : KeySink::Keys()) EXPECT_NE(k, static_cast<UINT>(VK_TAB));
}

// The hook is put in again through the program's own message loop: one whose first install failed
// comes on within one re-arming, and the block then swallows Alt+Tab.
int g_installs = 0;
HHOOK FailsFirstThenInstalls(HOOKPROC proc) {
  if (g_installs++ == 0) return nullptr;
  return SetWindowsHookExW(WH_KEYBOARD_LL, proc, GetModuleHandleW(nullptr), 0);
}

TEST_F(SystemLockTest, KeyboardBlockWhoseFirstInstallFailedComesOnAtItsRearming) {
  g_installs = 0;
  const winapi::ScopedHookInstaller firstFails(FailsFirstThenInstalls);
  KeySink sink;
  winapi::BlockSystemKeys();
  ASSERT_FALSE(winapi::KeyboardBlockOn()) << "the seam did not fail the first install";
  const DWORD started = GetTickCount();
  while (!winapi::KeyboardBlockOn() && GetTickCount() - started < winapi::kKeyboardRearmMs + 1500)
    Pump();
  EXPECT_TRUE(winapi::KeyboardBlockOn())
      << "no hook " << GetTickCount() - started << " ms after the failed install";
  KeySink::Keys().clear();
  Press({VK_MENU, VK_TAB});
  Pump();
  for (UINT k : KeySink::Keys()) EXPECT_NE(k, static_cast<UINT>(VK_TAB));
  // And again at the next interval, as long as the block is on; not after it.
  const int installed = g_installs;
  const DWORD until = GetTickCount() + winapi::kKeyboardRearmMs + 1500;
  while (g_installs == installed && GetTickCount() < until) Pump();
  EXPECT_GT(g_installs, installed) << "the hook was not put in again";
  winapi::RestoreSystemKeys();
  const int stopped = g_installs;
  const DWORD after = GetTickCount() + winapi::kKeyboardRearmMs + 500;
  while (GetTickCount() < after) Pump();
  EXPECT_EQ(g_installs, stopped) << "the re-arming goes on after the block ended";
}

// WinTest is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CrashGuard : public WinTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CrashGuard, AProgramThatDiesWhileLockedGivesTheTaskbarBack) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string probe = self;
  // The probe is looked for beside the test program: C:\out\tests.exe gives
  // C:\out\crash_probe.exe.
  probe = probe.substr(0, probe.find_last_of('\\') + 1) + "crash_probe.exe";
  // The quotes keep a path with spaces in one piece; the parameter tells the probe how to die.
  std::string command = "\"" + probe + "\" " + GetParam();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  // A probe that hangs fails the test after 30 seconds instead of holding up the run.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  // Starts at zero, so a failed query of the exit code also fails the check below.
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_NE(code, 0u);  // it did die
  // Read right after the probe's end without a further wait, so the taskbar has to be back by
  // then.
  EXPECT_TRUE(TaskbarEnabled());
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashGuard, ::testing::Values("access", "throw", "abort"));

}  // namespace
}  // namespace mv::testing
