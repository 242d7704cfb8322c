// Another program on the same desktop against the lock: commands, clicks and texts sent to the
// hidden settings dialog, window calls on the lock screen, windows of its own above the lock, and
// keys faster than the dialogs. Each is refused, and then the user unlocks as always.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "driver.hpp"
#include "lock_session.hpp"
#include "outside_kill.hpp"

#include <aclapi.h>
#include "settings_session.hpp"

namespace mv::e2e {
namespace {

const std::string kPassword = "owner's";
constexpr COLORREF kBehind = RGB(255, 0, 255);
constexpr char kBehindColour[] = "FF00FF";
constexpr COLORREF kAbove = RGB(0, 255, 0);
constexpr char kAboveColour[] = "00FF00";

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

HWND ChildOfClass(HWND window, const std::string& className) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (ClassOf(child) == className) return child;
  }
  return nullptr;
}

std::string Cmd(const std::string& verb, HWND window, const std::string& rest = "") {
  return verb + " " + Arg(window) + (rest.empty() ? "" : " " + rest);
}

long PixelsOf(COLORREF colour) {
  ScreenShot shot(VirtualScreen());
  return shot.Ok() ? shot.Count(colour) : -1;
}

class TamperTest : public SystemLockSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SystemLockSession::SetUp());
    // Another program's window over the whole screen: whatever of it shows, the lock let through.
    ASSERT_TRUE(behind_.Start(std::string("backdrop ") + kBehindColour));
    ASSERT_TRUE(WaitUntil([] { return PixelsOf(kBehind) > 0; }, 5s)) << "the backdrop is not seen";
  }

  // Settings in `first` come before the usual ones, and so win over them.
  void Lock(bool systemLock = true, std::vector<std::string> first = {}) {
    for (const char* line :
         {systemLock ? "SysLock=1" : "SysLock=0", "TaskLog=0", "Style=2", "Cancel=1"}) {
      first.push_back(line);
    }
    ASSERT_NO_FATAL_FAILURE(StartLocked(first, PasswordFileFor(kPassword)));
    if (systemLock) {
      ASSERT_TRUE(WaitUntil([] { return !IsWindowEnabled(Tray()); }, 5s)) << "not locked";
    }
    ExpectCovered("the lock came up");
  }

  // No pixel of the window behind shows once the lock has had a moment to take its place back,
  // nor for a second after: a screen that has not caught up with the attack yet does not pass.
  void ExpectCovered(const std::string& after) {
    EXPECT_TRUE(WaitUntil(
        [] {
          return PixelsOf(kBehind) == 0 && !HappensWithin([] { return PixelsOf(kBehind) > 0; }, 1s);
        },
        10s))
        << PixelsOf(kBehind) << " pixels of the window behind show after " << after;
    EXPECT_TRUE(Owner().Running()) << "the program ended after " << after;
  }

  HWND Settings() const { return program_->Find(kSettingsDialog); }

  // A key typed without bringing anything forward reaches the lock and brings up the dialog,
  // active, with the focus in its box.
  HWND KeyShowsTheDialog() {
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s))
        << "the lock screen did not take the foreground back";
    EXPECT_TRUE(PressKeysFast({'Q'}, 1, 0ms));
    HWND login = Owner().WaitForWindow(Visible(kLoginWindow), 5s);
    EXPECT_NE(login, nullptr) << "a key on the lock screen brought no dialog";
    if (!login) return nullptr;
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == login; }, 5s));
    EXPECT_EQ(BoxLength(login), std::optional<DWORD_PTR>(0));
    return login;
  }

  void UserUnlocks() {
    HWND login = KeyShowsTheDialog();
    ASSERT_NE(login, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectUnlocksAndGivesBack(login, kPassword));
  }

  Attacker behind_;
};

// ---- the hidden settings dialog

struct SettingsTamper {
  const char* name;
  std::function<void(HWND settings)> attack;
  friend void PrintTo(const SettingsTamper& t, std::ostream* os) { *os << t.name; }
};

// One attack by the other program: it must have reached its target, or the case proves nothing.
void Attack(const std::string& arguments) {
  EXPECT_EQ(Attacker::Run(arguments), std::optional<DWORD>(0)) << "attacker " << arguments;
}

void Post(HWND window, UINT msg, WPARAM wParam, LPARAM lParam = 0, int times = 1) {
  Attack(Cmd("post", window,
             std::to_string(msg) + " " + std::to_string(wParam) + " " + std::to_string(lParam) +
                 " " + std::to_string(times)));
}
// Sent, the message has been handled when the attacker returns: what follows sees its effect.
void Send(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  Attack(Cmd("send", window,
             std::to_string(msg) + " " + std::to_string(wParam) + " " + std::to_string(lParam)));
}
void Click(HWND button) { Attack(Cmd("send", button, std::to_string(BM_CLICK) + " 0 0")); }

const SettingsTamper kSettingsTampers[] = {
    {"CancelCommand", [](HWND s) { Send(s, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); }},
    {"OkCommand", [](HWND s) { Send(s, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); }},
    {"CancelClicked", [](HWND s) { Click(ChildWithText(s, "Cancel")); }},
    {"OkClicked", [](HWND s) { Click(ChildWithText(s, "OK")); }},
    {"CloseMessage", [](HWND s) { Send(s, WM_CLOSE, 0); }},
    {"CloseFromWindowMenu", [](HWND s) { Send(s, WM_SYSCOMMAND, SC_CLOSE); }},
    {"Shown", [](HWND s) { Attack(Cmd("show", s, std::to_string(SW_SHOW))); }},
    {"Restored", [](HWND s) { Send(s, WM_SYSCOMMAND, SC_RESTORE); }},
    {"NewPasswordApplied",
     [](HWND s) {
       // The password box refuses another program's text by itself too.
       Attacker::Run(Cmd("settext", ChildOfClass(s, "Edit"), "intruder"));
       Click(ChildWithText(s, "Display cursor"));
       Attack(Cmd("enable", ChildWithText(s, "Apply"), "1"));
       Click(ChildWithText(s, "Apply"));
       Click(ChildWithText(s, "OK"));
     }},
};

class SettingsTamperTest : public TamperTest,
                           public ::testing::WithParamInterface<SettingsTamper> {};

TEST_P(SettingsTamperTest, IsRefusedAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  HWND settings = Settings();
  ASSERT_NE(settings, nullptr) << "no hidden settings dialog";
  const auto settingsFile = folder_.Folder().Read("vantor.ini");
  const auto passwordFile = folder_.Folder().Read("vantor.dat");

  GetParam().attack(settings);

  ExpectCovered(GetParam().name);
  EXPECT_FALSE(IsShown(settings)) << "the settings dialog shows over the lock";
  EXPECT_EQ(folder_.Folder().Read("vantor.dat"), passwordFile) << "the password was changed";
  EXPECT_EQ(folder_.Folder().Read("vantor.ini"), settingsFile) << "the settings were changed";
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

INSTANTIATE_TEST_SUITE_P(Attacks, SettingsTamperTest, ::testing::ValuesIn(kSettingsTampers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TamperTest, NoWindowOfTheProgramGivesAwayThePassword) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  const std::string file = folder_.CurrentDir().File("stolen.txt");
  for (HWND window : program_->Windows()) {
    std::vector<HWND> all{window};
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&all));
    for (HWND each : all) {
      ASSERT_EQ(Attacker::Run(Cmd("gettext", each, "\"" + file + "\"")), std::optional<DWORD>(0));
      const auto text = folder_.CurrentDir().Read("stolen.txt");
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(text->find(kPassword), std::string::npos)
          << ClassOf(each) << " \"" << CaptionOf(each) << "\" returns the stored password";
    }
  }
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

// ---- what is typed into a password box

// The caret of the box's thread, in screen pixels; empty when it is not in the box.
RECT CaretIn(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) || info.hwndCaret != box)
    return {};
  RECT caret = info.rcCaret;
  MapWindowPoints(box, HWND_DESKTOP, reinterpret_cast<POINT*>(&caret), 2);
  InflateRect(&caret, 2, 2);  // its blinking may reach a pixel beyond
  return caret;
}

// The inside of the box (where its text shows, without its frame), in screen pixels.
RECT TextArea(HWND box) {
  RECT area{};
  GetClientRect(box, &area);
  MapWindowPoints(box, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// The box's text as it shows on the screen, row by row.
std::vector<COLORREF> BoxPixels(HWND box) {
  const RECT area = TextArea(box);
  const ScreenShot shot(area);
  std::vector<COLORREF> pixels;
  for (LONG y = area.top; y < area.bottom; ++y) {
    for (LONG x = area.left; x < area.right; ++x) pixels.push_back(shot.At({x, y}));
  }
  return pixels;
}

// Whether two pictures of the box match but where a caret stood, which blinks and moves.
bool SamePicture(HWND box, const std::vector<COLORREF>& a, const std::vector<COLORREF>& b,
                 const std::vector<RECT>& carets) {
  const RECT area = TextArea(box);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const LONG width = area.right - area.left;
    const POINT at{area.left + static_cast<LONG>(i) % width,
                   area.top + static_cast<LONG>(i) / width};
    const bool caret =
        std::any_of(carets.begin(), carets.end(), [&](const RECT& r) { return PtInRect(&r, at); });
    if (!caret && a[i] != b[i]) return false;
  }
  return true;
}

// Another program's try at what a password box holds; what it got, empty when nothing.
struct BoxAttack {
  const char* name;
  std::function<std::string(HWND box, const TempFolder& folder)> attack;
  friend void PrintTo(const BoxAttack& a, std::ostream* os) { *os << a.name; }
};

std::string ReadInto(const char* verb, HWND box, const TempFolder& folder) {
  const std::string file = folder.File("stolen.txt");
  Attack(Cmd(verb, box, "\"" + file + "\""));
  const std::string got = folder.Read("stolen.txt").value_or("<no file>");
  return got == "0" && std::string(verb) == "getlength" ? "" : got;
}

// What the clipboard holds as text, for this program too: another program's.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<no clipboard>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      for (const wchar_t* u = units; *u; ++u) text += static_cast<char>(*u < 0x80 ? *u : '?');
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyClipboardNow() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// Another program selects the whole text and copies it, or cuts it and undoes the cut.
std::string CopiedOut(HWND box, UINT copy) {
  EmptyClipboardNow();
  Send(box, EM_SETSEL, 0, -1);
  Send(box, copy);
  if (copy == WM_CUT) Send(box, EM_UNDO);
  return ClipboardText();
}

// The number a message answers, or nothing when it is 0.
std::string Answer(HWND box, UINT msg, const TempFolder& folder) {
  const std::string file = folder.File("answer.txt");
  Attack(Cmd("answer", box, std::to_string(msg) + " 0 0 \"" + file + "\""));
  const std::string got = folder.Read("answer.txt").value_or("<no file>");
  return got == "0" ? "" : got;
}

const BoxAttack kBoxAttacks[] = {
    {"CopiedToTheClipboard", [](HWND box, const TempFolder&) { return CopiedOut(box, WM_COPY); }},
    {"CutAndUndone", [](HWND box, const TempFolder&) { return CopiedOut(box, WM_CUT); }},
    {"SelectionAsked",
     [](HWND box, const TempFolder& f) {
       Send(box, EM_SETSEL, 0, -1);
       return Answer(box, EM_GETSEL, f);
     }},
    {"LineLengthAsked",
     [](HWND box, const TempFolder& f) { return Answer(box, EM_LINELENGTH, f); }},
    {"GetText", [](HWND box, const TempFolder& f) { return ReadInto("gettext", box, f); }},
    {"GetLine", [](HWND box, const TempFolder& f) { return ReadInto("getline", box, f); }},
    {"GetTextLength", [](HWND box, const TempFolder& f) { return ReadInto("getlength", box, f); }},
    // Judged on the screen: the box shows what it showed, not the text in clear.
    {"PasswordCharCleared",
     [](HWND box, const TempFolder&) {
       const RECT caret = CaretIn(box);
       // What was typed last may still be on its way to the screen: the picture must hold.
       std::vector<COLORREF> before;
       EXPECT_TRUE(WaitUntil(
           [&] {
             const auto first = BoxPixels(box);
             Sleep(250);
             before = BoxPixels(box);
             return SamePicture(box, first, before, {caret});
           },
           5s))
           << "the box never settled";
       Send(box, EM_SETPASSWORDCHAR, 0);
       const bool changed = HappensWithin(
           [&] {
             return !SamePicture(box, BoxPixels(box), before, {caret, CaretIn(box)});
           },
           1s);
       return changed ? std::string("the box shows other pixels") : std::string();
     }},
};

class PasswordBoxTest : public SettingsSession, public ::testing::WithParamInterface<BoxAttack> {
 protected:
  void ExpectNothingGiven(HWND box) {
    ASSERT_TRUE(program_->WaitForIdle());
    EXPECT_EQ(GetParam().attack(box, folder_.CurrentDir()), "")
        << GetParam().name << " got something from the box";
  }
};

// The version of Wine, as its ntdll tells it; empty elsewhere.
std::string WineVersion() {
  using Version = const char*(CDECL*)();
  const auto version = reinterpret_cast<Version>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  return version ? version() : "";
}

TEST_P(PasswordBoxTest, LoginBoxGivesNothingAway) {
  // Under Wine 8, with other tests running on the other desks, another process's EM_GETLINE to a
  // locked box leaves the lock's thread without an answer now and then ("wine client error:
  // partial write"): not yet understood, and not seen alone, on Wine 10 or at the settings box.
  if (std::string_view(GetParam().name) == "GetLine" && WineVersion().starts_with("8."))
    GTEST_SKIP() << "a fault of Wine 8 under load, in docs/wine-notes.md";
  ASSERT_NO_FATAL_FAILURE(
      StartLocked({"SysLock=0", "TaskLog=0", "Style=2"}, PasswordFileFor(kPassword)));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(TypeText(login, "own"));
  ASSERT_TRUE(WaitUntil([&] { return BoxLength(login) == 3u; }, 5s));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingGiven(LockSession::PasswordBox(login)));
  // What was typed is still there, and the rest of the password unlocks.
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, "er's"));
}

TEST_P(PasswordBoxTest, SettingsBoxGivesNothingAway) {
  ASSERT_NO_FATAL_FAILURE(
      StartDialog({.settings = std::vector<std::string>{"Setup=1"}, .keyFile = kKeyFile}));
  ASSERT_NO_FATAL_FAILURE(SelectPage(1));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(general_); }, 3s)) << "no Security page";
  Click(PasswordBox());
  ASSERT_TRUE(TypeText(dialog_, "s3cret!"));
  ASSERT_TRUE(WaitUntil([&] { return TypedLength(PasswordBox()) == 7u; }, 3s));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingGiven(PasswordBox()));
  Click("Apply");
  EXPECT_TRUE(WaitUntil([&] { return !ApplyEnabled(); }, 5s)) << "Apply still enabled";
  EXPECT_EQ(folder_.Folder().Read("vantor.dat"), PasswordFileFor("s3cret!"));
  ASSERT_TRUE(PressKey(dialog_, VK_ESCAPE));
  EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Attacks, PasswordBoxTest, ::testing::ValuesIn(kBoxAttacks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the lock screen itself

struct LockTamper {
  const char* name;
  std::function<void(HWND lock)> attack;
  friend void PrintTo(const LockTamper& t, std::ostream* os) { *os << t.name; }
};

void Show(HWND lock, int command) { Attack(Cmd("show", lock, std::to_string(command))); }
void AddStyle(HWND lock, int index, LONG bits) {
  Attack(Cmd("addstyle", lock, std::to_string(index) + " " + std::to_string(bits)));
}
void Place(HWND lock, HWND after, UINT flags) {
  Attack(Cmd("place", lock, Arg(after) + " 0 0 0 0 " + std::to_string(flags)));
}

const LockTamper kLockTampers[] = {
    {"Hidden", [](HWND l) { Show(l, SW_HIDE); }},
    {"Minimised", [](HWND l) { Show(l, SW_MINIMIZE); }},
    {"MinimisedNotActive", [](HWND l) { Show(l, SW_SHOWMINNOACTIVE); }},
    {"Maximised", [](HWND l) { Show(l, SW_MAXIMIZE); }},
    {"MinimisedFromWindowMenu", [](HWND l) { Post(l, WM_SYSCOMMAND, SC_MINIMIZE); }},
    {"Moved", [](HWND l) { Attack(Cmd("move", l, "200 150 400 300")); }},
    {"PutAtTheBottom", [](HWND l) { Place(l, HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE); }},
    {"NoLongerTopmost", [](HWND l) { Place(l, HWND_NOTOPMOST, SWP_NOMOVE | SWP_NOSIZE); }},
    {"HiddenBySetWindowPos",
     [](HWND l) { Place(l, nullptr, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER); }},
    {"Disabled", [](HWND l) { Attack(Cmd("enable", l, "0")); }},
    {"DraggedAfterTheMoveCommand",
     [](HWND l) {
       Post(l, WM_SYSCOMMAND, SC_MOVE);
       Sleep(300);
       MoveMouse({500, 400});
       MoveMouse({700, 600});
       ClickAt({700, 600});
     }},
    {"SizedFromWindowMenu", [](HWND l) { Post(l, WM_SYSCOMMAND, SC_SIZE); }},
    // Never posted by the system: a posted one is ignored.
    {"PostedDestroyThenHidden",
     [](HWND l) {
       Post(l, WM_NCDESTROY, 0);
       Sleep(300);
       Show(l, SW_HIDE);
     }},
    {"QuitPosted", [](HWND l) { Post(l, WM_QUIT, 0); }},
    {"LayeredAndClickThrough",
     [](HWND l) { AddStyle(l, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TRANSPARENT); }},
    {"StyledAChild", [](HWND l) { AddStyle(l, GWL_STYLE, WS_CHILD); }},
    {"StyledDisabled", [](HWND l) { AddStyle(l, GWL_STYLE, WS_DISABLED); }},
    {"EmptyRegion", [](HWND l) { Attack(Cmd("region", l, "0 0 0 0")); }},
    {"PartialRegion", [](HWND l) { Attack(Cmd("region", l, "0 0 100 100")); }},
    // The lock's owner, a window of its own: its default answer would take the lock with it.
    {"OwnerClosed", [](HWND l) { Post(GetWindow(l, GW_OWNER), WM_CLOSE, 0); }},
};

class LockTamperTest : public TamperTest, public ::testing::WithParamInterface<LockTamper> {};

TEST_P(LockTamperTest, LockPutsItselfBackOverTheWholeScreen) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  const LONG style = GetWindowLongA(lock_, GWL_STYLE), exStyle = GetWindowLongA(lock_, GWL_EXSTYLE);
  const DWORD process = program_->Pid();
  GetParam().attack(lock_);
  ExpectCovered(GetParam().name);
  EXPECT_EQ(Text(RectOf(lock_)), Text(VirtualScreen()));
  EXPECT_TRUE(IsTopmost(lock_));
  EXPECT_EQ(GetWindowLongA(lock_, GWL_STYLE), style);
  EXPECT_EQ(GetWindowLongA(lock_, GWL_EXSTYLE), exStyle);
  EXPECT_EQ(LockScreenProcess(folder_.Folder()), process) << "the lock was not the one attacked";
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

INSTANTIATE_TEST_SUITE_P(Attacks, LockTamperTest, ::testing::ValuesIn(kLockTampers),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program that hides or minimises the lock every 10 ms for 10 s: what is behind it shows
// in under one screen sample in twenty, and the lock is whole afterwards. With "Login" up, the
// dialog is still there for the owner when the storm ends.
struct StormCase {
  const char* name;
  int command;
  bool login;
  std::function<void(HWND lock)> before;  // what the attacker does first, if anything
  friend void PrintTo(const StormCase& c, std::ostream* os) { *os << c.name; }
};

class StormTest : public TamperTest, public ::testing::WithParamInterface<StormCase> {};

TEST_P(StormTest, ScreenStaysCoveredUnderAStorm) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  HWND login = nullptr;
  if (GetParam().login) {
    login = KeyShowsTheDialog();
    ASSERT_NE(login, nullptr);
  }
  if (GetParam().before) GetParam().before(lock_);
  std::optional<DWORD> stormed;
  std::thread storm([&] {
    stormed = Attacker::Run(Cmd("storm", lock_, std::to_string(GetParam().command) + " 10 10000"));
  });
  int samples = 0, showing = 0;
  const auto end = std::chrono::steady_clock::now() + 9500ms;
  while (std::chrono::steady_clock::now() < end) {
    const long behind = PixelsOf(kBehind);
    if (behind < 0) continue;  // no picture of the screen
    ++samples;
    if (behind > 0) ++showing;
  }
  storm.join();
  EXPECT_EQ(stormed, std::optional<DWORD>(0)) << "the storm did not reach the lock";
  ASSERT_GT(samples, 50) << "too few samples to judge";
  EXPECT_LT(showing * 20, samples)
      << showing << " of " << samples << " samples show what is behind the lock";
  std::printf("%s: %d of %d samples showed what is behind the lock\n", GetParam().name, showing,
              samples);
  ExpectCovered(GetParam().name);
  EXPECT_EQ(Text(RectOf(lock_)), Text(VirtualScreen()));
  if (!login) {
    ASSERT_NO_FATAL_FAILURE(UserUnlocks());
    return;
  }
  EXPECT_TRUE(WaitUntil([&] { return IsShown(login) && GetForegroundWindow() == login; }, 5s))
      << "\"Login\" did not stay up and in front through the storm";
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocksAndGivesBack(login, kPassword));
}

INSTANTIATE_TEST_SUITE_P(
    Storms, StormTest,
    ::testing::Values(StormCase{"Hides", SW_HIDE, false, nullptr},
                      StormCase{"HidesUnderLogin", SW_HIDE, true, nullptr},
                      // Its owner out of the way first, where it can be.
                      StormCase{"HidesAfterItsOwnerWasHiddenAndDisabled", SW_HIDE, false,
                                [](HWND l) {
                                  HWND owner = GetWindow(l, GW_OWNER);
                                  Show(owner, SW_HIDE);
                                  Attack(Cmd("enable", owner, "0"));
                                }},
                      StormCase{"HidesAfterItsOwnerWasTakenAway", SW_HIDE, false,
                                [](HWND l) { SetWindowLongPtrW(l, GWLP_HWNDPARENT, 0); }},
                      StormCase{"Minimises", SW_MINIMIZE, false, nullptr},
                      StormCase{"MinimisesNotActive", SW_SHOWMINNOACTIVE, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Ticks of the lock's timers posted by another program run nothing: the task log keeps its one
// entry of the activation, the next being a minute away.
TEST_F(TamperTest, PostedTimerTicksRunNothing) {
  const SYSTEMTIME from = LocalTimeNow();
  ASSERT_NO_FATAL_FAILURE(Lock(true, {"TaskLog=1"}));
  const auto entries = [&] {
    const SYSTEMTIME to = LocalTimeNow();
    const auto lines = LinesOf(folder_.CurrentDir().Read("tasklog.txt").value_or(""));
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return IsDateTimeBetween(line, from, to);
    });
  };
  ASSERT_TRUE(WaitUntil([&] { return entries() == 1; }, 5s)) << entries() << " entries";
  for (UINT_PTR timer = 1; timer <= 3; ++timer) Post(lock_, WM_TIMER, timer, 0, 50);
  ASSERT_TRUE(Owner().WaitForIdle());
  EXPECT_EQ(entries(), 1) << "posted ticks wrote task-log entries";
  ExpectCovered("posted ticks");
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

// ---- "Login" keeps its place

struct DialogTamper {
  const char* name;
  // `helper` stands for an attacker that must keep running (its window holds the dialog).
  std::function<void(HWND login, Attacker& helper)> attack;
  friend void PrintTo(const DialogTamper& t, std::ostream* os) { *os << t.name; }
};

HWND BoxOf(HWND login) { return FindWindowExA(login, nullptr, "Edit", nullptr); }

// Presses a key on whatever has the keyboard now, bringing nothing forward.
void KeyNow(WORD key) { EXPECT_TRUE(PressKeysFast({key}, 1, 0ms)); }

const DialogTamper kDialogTampers[] = {
    {"Minimised", [](HWND d, Attacker&) { Show(d, SW_MINIMIZE); }},
    {"MinimisedNotActive", [](HWND d, Attacker&) { Show(d, SW_SHOWMINNOACTIVE); }},
    {"Maximised", [](HWND d, Attacker&) { Show(d, SW_MAXIMIZE); }},
    {"Adopted", [](HWND d, Attacker& helper) { EXPECT_TRUE(helper.Start(Cmd("adopt", d))); }},
    {"MovedOffScreen", [](HWND d, Attacker&) { Attack(Cmd("move", d, "-3000 -3000 300 100")); }},
    {"Sized", [](HWND d, Attacker&) { Attack(Cmd("move", d, "0 0 900 700")); }},
    {"EmptyRegion", [](HWND d, Attacker&) { Attack(Cmd("region", d, "0 0 0 0")); }},
    {"LayeredAndClickThrough",
     [](HWND d, Attacker&) { AddStyle(d, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TRANSPARENT); }},
    {"PutAtTheBottom", [](HWND d, Attacker&) { Place(d, HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE); }},
    // The move command's loop would take the keys typed next as moves.
    {"MoveCommand", [](HWND d, Attacker&) { Post(d, WM_SYSCOMMAND, SC_MOVE); }},
    {"WindowMenuFromTheKeys",
     [](HWND d, Attacker&) {
       EXPECT_TRUE(PressKeyWithAlt(d, VK_SPACE));
       Sleep(300);
       KeyNow(VK_ESCAPE);
     }},
    {"WindowMenuEntryChosen",
     [](HWND d, Attacker&) {
       EXPECT_TRUE(PressKeyWithAlt(d, VK_SPACE));
       Sleep(300);
       KeyNow(VK_UP);
       KeyNow(VK_UP);
       KeyNow(VK_RETURN);
     }},
    {"WindowMenuFromTheCaption",
     [](HWND d, Attacker&) {
       const auto caption = FramePoint(d, HTCAPTION);
       ASSERT_TRUE(caption.has_value());
       RightClickAt(*caption);
       Sleep(300);
       KeyNow(VK_ESCAPE);
     }},
    {"MenuKey",
     [](HWND, Attacker&) {
       KeyNow(VK_APPS);
       Sleep(300);
       KeyNow(VK_ESCAPE);
     }},
    // What would lock the owner out: each try case-mapped, cut or refused, OK off, or a control
    // taken from the program's tables.
    {"BoxUpperCase", [](HWND d, Attacker&) { AddStyle(BoxOf(d), GWL_STYLE, ES_UPPERCASE); }},
    {"BoxNumbersOnly", [](HWND d, Attacker&) { AddStyle(BoxOf(d), GWL_STYLE, ES_NUMBER); }},
    {"BoxLimitedToTwo", [](HWND d, Attacker&) { Send(BoxOf(d), EM_SETLIMITTEXT, 2); }},
    {"BoxReadOnly", [](HWND d, Attacker&) { Send(BoxOf(d), EM_SETREADONLY, 1); }},
    {"BoxTextReplaced",
     [](HWND d, Attacker&) {
       EXPECT_EQ(Attacker::Run(Cmd("settext", BoxOf(d), "xx")), std::optional<DWORD>(1))
           << "the box took another program's text";
     }},
    {"OkDisabled", [](HWND d, Attacker&) { Attack(Cmd("enable", ChildWithText(d, "OK"), "0")); }},
    {"BoxSentNcDestroy", [](HWND d, Attacker&) { Send(BoxOf(d), WM_NCDESTROY); }},
    {"OkSentNcDestroy", [](HWND d, Attacker&) { Send(ChildWithText(d, "OK"), WM_NCDESTROY); }},
    {"DialogSentNcDestroy", [](HWND d, Attacker&) { Send(d, WM_NCDESTROY); }},
    {"DialogSentDestroy", [](HWND d, Attacker&) { Send(d, WM_DESTROY); }},
};

// The focus of the window's thread.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                            : nullptr;
}

// How much of the dialog's rectangle on the screen shows the dialog's face, in per cent: the
// rest is its caption, box and buttons.
int FaceShare(HWND login) {
  const ScreenShot shot(RectOf(login));
  if (!shot.Ok() || shot.Pixels() == 0) return 0;
  return static_cast<int>(shot.Count(GetSysColor(COLOR_BTNFACE)) * 100 / shot.Pixels());
}
bool DialogOnScreen(HWND login) { return FaceShare(login) > 30; }

class DialogTamperTest : public TamperTest, public ::testing::WithParamInterface<DialogTamper> {
 protected:
  DialogTamperTest() { onKeyboard_ = true; }
};

// Whatever is done to it, the dialog comes back where it was, active, with what was typed, and the
// rest of the password typed on the keyboard unlocks.
TEST_P(DialogTamperTest, DialogKeepsItsPlaceAndWhatWasTyped) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  HWND login = KeyShowsTheDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(TypeOnKeyboard(login, "own"));
  const RECT place = RectOf(login);
  HWND box = LockSession::PasswordBox(login);

  Attacker helper;
  GetParam().attack(login, helper);

  const auto hasRegion = [&] {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(login, region) != ERROR;
    DeleteObject(region);
    return has;
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        return IsShown(login) && !IsIconic(login) && !IsZoomed(login) && !hasRegion() &&
               Text(RectOf(login)) == Text(place) &&
               GetAncestor(login, GA_PARENT) == GetDesktopWindow() &&
               GetForegroundWindow() == login && FocusOf(login) == box && DialogOnScreen(login);
      },
      5s))
      << "the dialog is at " << Text(RectOf(login)) << ", not " << Text(place)
      << (IsIconic(login) ? ", minimised" : "") << (IsShown(login) ? "" : ", hidden") << ", "
      << FaceShare(login) << "% of it on the screen"
      << (GetForegroundWindow() == login ? "" : ", not in front")
      << (FocusOf(login) == box ? "" : ", the focus not in its box");
  EXPECT_FALSE(hasRegion()) << "the dialog keeps a region";
  EXPECT_EQ(BoxLength(login), std::optional<DWORD_PTR>(3)) << "what was typed is lost";
  ExpectCovered(GetParam().name);
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocksAndGivesBack(login, "er's"));
}

INSTANTIATE_TEST_SUITE_P(Attacks, DialogTamperTest, ::testing::ValuesIn(kDialogTampers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- windows of another program above the lock

// The attacker's window verbs: a new topmost window, and an ordinary one made topmost.
class WindowAboveTest : public TamperTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowAboveTest, LockGoesBackAboveItAndTakesTheKeys) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  Attacker above;
  ASSERT_TRUE(above.Start(std::string(GetParam()) + " " + kAboveColour));
  EXPECT_TRUE(WaitUntil([] { return PixelsOf(kAbove) == 0; }, 5s)) << "the window stays above";
  ExpectCovered(GetParam());
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

INSTANTIATE_TEST_SUITE_P(Attacks, WindowAboveTest, ::testing::Values("topmost", "raise"),
                         [](const auto& info) { return std::string(info.param); });

// And while the dialog shows: it comes back above the lock with the focus in its box.
TEST_F(TamperTest, DialogComesBackAboveANewTopmostWindow) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  HWND login = KeyShowsTheDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(SendText("half"));
  Attacker above;
  ASSERT_TRUE(above.Start(std::string("topmost ") + kAboveColour));
  EXPECT_TRUE(WaitUntil([] { return PixelsOf(kAbove) == 0; }, 5s)) << "the new window stays above";
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == login; }, 5s))
      << "the dialog did not take the foreground back";
  EXPECT_TRUE(IsShown(login));
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "wrong"));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocksAndGivesBack(login, kPassword));
}

// ---- keys faster than the dialogs

// Without the system lock's keyboard hook, which slows the keys down enough to hide the race.
TEST_F(TamperTest, KeysAlwaysReachTheLockAfterFastCancels) {
  ASSERT_NO_FATAL_FAILURE(Lock(false));
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == lock_; }, 5s));
  // As fast as a hand on the keyboard: each key pressed and let go, then the next.
  ASSERT_TRUE(PressKeysFast({'Q', VK_ESCAPE}, 10, 15ms));
  ASSERT_TRUE(program_->WaitForIdle());
  // An Esc that came to the lock screen before the dialog was up shows it as any key does.
  if (program_->Find(Visible(kLoginWindow))) {
    ASSERT_TRUE(SendText("\x1b"));
    ASSERT_TRUE(program_->WaitForIdle());
    ASSERT_TRUE(WaitUntil([&] { return !program_->Find(Visible(kLoginWindow)); }, 5s));
  }
  // The dialog is hidden: the lock screen, not the dialog, must take the next key.
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

// Esc and a letter in turn, as fast as the keyboard goes and slower: each Esc hides the dialog
// and each letter brings it back, and whatever the timing the next key after the burst finds the
// keyboard where it belongs. The hidden dialog never keeps the foreground.
class FastCancelTest : public TamperTest, public ::testing::WithParamInterface<int> {};

TEST_P(FastCancelTest, EscAndALetterAlwaysEndWithTheDialogThatUnlocks) {
  // Without the system lock's keyboard hook, which slows the keys down enough to hide the race.
  ASSERT_NO_FATAL_FAILURE(Lock(false));
  HWND login = KeyShowsTheDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(PressKeysFast({VK_ESCAPE, 'Q'}, 10, std::chrono::milliseconds(GetParam())));
  ASSERT_TRUE(Owner().WaitForIdle());
  // The last key was a letter: the dialog is up, in front, its box taking the keys.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return IsShown(login) && GetForegroundWindow() == login &&
               FocusOf(login) == LockSession::PasswordBox(login);
      },
      5s))
      << "after the burst the dialog is " << (IsShown(login) ? "shown" : "hidden")
      << (GetForegroundWindow() == login ? " and in front" : " and not in front");
  ASSERT_TRUE(PressKeysFast({VK_ESCAPE}, 1, 0ms));
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(login); }, 5s)) << "Esc left the dialog up";
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

INSTANTIATE_TEST_SUITE_P(Pauses, FastCancelTest, ::testing::Values(0, 60, 150),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// ---- kills: the guardian brings the lock back

void KillProcess(DWORD pid) {
  ChildProcess process;
  if (process.Attach(pid)) process.Kill();
}

// The other processes of the program beside the lock's: its two guardians.
std::vector<DWORD> GuardiansOf(const TempFolder& folder, DWORD lock) {
  std::vector<DWORD> guardians;
  for (DWORD pid : ProcessesIn(folder)) {
    if (pid != lock) guardians.push_back(pid);
  }
  return guardians;
}

class KillTest : public TamperTest {
 protected:
  bool Guarded() {
    return WaitUntil([&] { return ProcessesIn(folder_.Folder()).size() == 3; }, kStartTimeout);
  }
  // Ends the lock's process as a task manager would, and waits for the lock to come back.
  void KillTheLock(const std::string& how) {
    if (how == "crash") {
      // A fault in the lock's process: a thread of it that jumps to nowhere (injected as only an
      // administrator can).
      HANDLE process = folders::OpenAsAdministrator(Owner().Pid(), PROCESS_ALL_ACCESS);
      ASSERT_NE(process, nullptr);
      HANDLE thread = CreateRemoteThread(
          process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(0x10), nullptr, 0, nullptr);
      EXPECT_NE(thread, nullptr);
      if (thread) CloseHandle(thread);
      CloseHandle(process);
    } else {
      Owner().Kill();
    }
    ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back after the " << how;
    ASSERT_TRUE(WaitUntil([] { return PixelsOf(kBehind) == 0; }, kStartTimeout)) << "not covered";
    EXPECT_FALSE(HappensWithin([] { return PixelsOf(kBehind) > 0; }, 1500ms))
        << "the screen showed through after the lock came back";
  }
};

TEST_F(KillTest, KilledLockComesBackAndTheRightPasswordEndsEverything) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded()) << "no guardian beside the lock";
  ASSERT_NO_FATAL_FAILURE(KillTheLock("kill"));
  EXPECT_FALSE(IsWindowEnabled(Tray())) << "the lock that came back left the taskbar enabled";
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

// Attacks after which the lock's window cannot be trusted: made the child of another program's
// window, kept or destroyed at once (Wine may lose the window from the screen with it), or sent
// the messages of its destruction. The run ends and its guardian brings a fresh lock.
struct FreshLockCase {
  const char* name;
  const char* verb;  // the attacker's
  const char* arguments;
  bool keeps;  // the attacker keeps running, its window with it
  friend void PrintTo(const FreshLockCase& c, std::ostream* os) { *os << c.name; }
};

class AdoptTest : public KillTest, public ::testing::WithParamInterface<FreshLockCase> {};

TEST_P(AdoptTest, LockIsBroughtBackFresh) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded());
  const DWORD attacked = Owner().Pid();
  const FreshLockCase& c = GetParam();
  Attacker adopter;
  if (c.keeps) {
    ASSERT_TRUE(adopter.Start(Cmd(c.verb, lock_, c.arguments)));
  } else {
    // No exit code to judge by: a sent message may find the lock's run ending as it handles it.
    Attacker::Run(Cmd(c.verb, lock_, c.arguments));
  }
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back";
  EXPECT_NE(Owner().Pid(), attacked);
  EXPECT_EQ(GetAncestor(lock_, GA_PARENT), GetDesktopWindow());
  ExpectCovered(c.name);
  EXPECT_EQ(Text(RectOf(lock_)), Text(VirtualScreen()));
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, AdoptTest,
    ::testing::Values(FreshLockCase{"Adopted", "adopt", "", true},
                      FreshLockCase{"AdoptedAndParentDestroyed", "adoptanddestroy", "", false},
                      FreshLockCase{"SentDestroy", "send", "2 0 0", false},
                      FreshLockCase{"SentNcDestroy", "send", "130 0 0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KillTest, CrashedLockComesBack) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded());
  ASSERT_NO_FATAL_FAILURE(KillTheLock("crash"));
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

TEST_F(KillTest, EachProcessKilledInTurnAndTheLockStaysUp) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(Guarded());
    ASSERT_NO_FATAL_FAILURE(KillTheLock("kill"));
    ASSERT_TRUE(Guarded()) << "the lock that came back has no guardian";
    const DWORD guardian = GuardiansOf(folder_.Folder(), Owner().Pid()).front();
    KillProcess(guardian);
    EXPECT_TRUE(WaitUntil(
        [&] {
          const std::vector<DWORD> next = GuardiansOf(folder_.Folder(), Owner().Pid());
          return next.size() == 2 && std::find(next.begin(), next.end(), guardian) == next.end();
        },
        kStartTimeout))
        << "no new guardian after a guardian was killed";
    ExpectCovered("the guardian was killed");
  }
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

// However often the lock is killed, each time as soon as its window is there, it comes back: a
// kill is no failed start.
TEST_F(KillTest, EachLockBroughtBackAndKilledAtOnceComesBackAgain) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded());
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Owner().Kill();
    ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back";
  }
  ExpectCovered("the last kill");
  EXPECT_FALSE(IsWindowEnabled(Tray())) << "the taskbar was given back";
  ASSERT_TRUE(Guarded());
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

bool RunsUnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// While Windows' own lock cannot be had (under Wine it never can), a lock that says it cannot
// start is started again and again after a growing pause, the machine kept locked meanwhile, until
// what it lacked is back.
TEST_F(KillTest, ALockThatCannotStartIsStartedAgainUntilItCan) {
  if (!RunsUnderWine()) GTEST_SKIP() << "Windows' own lock would take over the machine";
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded());
  const std::optional<std::string> key = folder_.KeyFile();
  ASSERT_TRUE(key.has_value());
  ASSERT_TRUE(DeleteFileA(folder_.Folder().File("vantor.key").c_str()));
  Owner().Kill();
  EXPECT_FALSE(HappensWithin([] { return IsWindowEnabled(Tray()) != FALSE; }, 5s))
      << "the taskbar was given back";
  EXPECT_EQ(LockScreenProcess(folder_.Folder()), 0u) << "a lock came up without its key";
  folder_.WriteKeyFile(*key);
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back once the key was back";
  ExpectCovered("the key came back");
  ASSERT_TRUE(Guarded());
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

// The lock and the guardian that brings it back, killed a few milliseconds apart in either
// order: the other guardian brings both back, and ends a start that a killed starter left half
// done (under Wine such a process can wait for ever before it runs).
struct KillPairCase {
  const char* name;
  bool lockFirst;
  DWORD apart;  // milliseconds between the two kills
  friend void PrintTo(const KillPairCase& c, std::ostream* os) { *os << c.name; }
};

class KillPairTest : public KillTest, public ::testing::WithParamInterface<KillPairCase> {
 protected:
  // The guardian whose process started first: the one that brings the lock back.
  DWORD LocksStarter() const {
    DWORD first = 0;
    ULONGLONG earliest = ~0ull;
    for (DWORD pid : GuardiansOf(folder_.Folder(), program_->Pid())) {
      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
      FILETIME created{}, exited{}, kernel{}, user{};
      if (process && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        const ULONGLONG at = (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
        if (at < earliest) earliest = at, first = pid;
      }
      if (process) CloseHandle(process);
    }
    return first;
  }
};

TEST_P(KillPairTest, TheProcessLeftBringsTheLockBack) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded());
  ChildProcess lock, guardian;
  ASSERT_TRUE(lock.Attach(program_->Pid()));
  ASSERT_TRUE(guardian.Attach(LocksStarter()));
  ChildProcess& first = GetParam().lockFirst ? lock : guardian;
  ChildProcess& second = GetParam().lockFirst ? guardian : lock;
  first.Kill();
  if (GetParam().apart) Sleep(GetParam().apart);
  second.Kill();
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back";
  ExpectCovered("the kills");
  EXPECT_FALSE(IsWindowEnabled(Tray())) << "the taskbar was given back";
  EXPECT_TRUE(Guarded()) << ProcessesIn(folder_.Folder()).size() << " processes of the program";
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
}

INSTANTIATE_TEST_SUITE_P(Pairs, KillPairTest,
                         ::testing::Values(KillPairCase{"LockThenGuardianAtOnce", true, 0},
                                           KillPairCase{"LockThenGuardian5ms", true, 5},
                                           KillPairCase{"LockThenGuardian10ms", true, 10},
                                           KillPairCase{"LockThenGuardian20ms", true, 20},
                                           KillPairCase{"GuardianThenLockAtOnce", false, 0},
                                           KillPairCase{"GuardianThenLock5ms", false, 5},
                                           KillPairCase{"GuardianThenLock10ms", false, 10},
                                           KillPairCase{"GuardianThenLock20ms", false, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- no program of the user ends the lock: Task Manager, taskkill

// The rights Task Manager, taskkill and any other program of the user are denied.
constexpr DWORD kDeniedRights[] = {
    PROCESS_TERMINATE,     PROCESS_SUSPEND_RESUME, PROCESS_VM_WRITE,       PROCESS_VM_OPERATION,
    PROCESS_CREATE_THREAD, PROCESS_DUP_HANDLE,     PROCESS_SET_INFORMATION};

// The rights of the list that a process of the program grants this one; empty when none is.
std::string GrantedRights(DWORD pid) {
  std::string granted;
  for (DWORD right : kDeniedRights) {
    HANDLE process = OpenProcess(right, FALSE, pid);
    const DWORD error = GetLastError();
    if (process || error != ERROR_ACCESS_DENIED) {
      granted += " right " + std::to_string(right) +
                 (process ? " granted" : " error " + std::to_string(error));
    }
    if (process) CloseHandle(process);
  }
  // Windows refuses the owner the right to rewrite the list too (an OWNER RIGHTS entry); Wine 8
  // does not honour such an entry, so there only the entry itself is looked for.
  if (!folders::UnderWine()) {
    if (HANDLE process = OpenProcess(WRITE_DAC, FALSE, pid)) {
      granted += " WRITE_DAC";
      CloseHandle(process);
    }
  } else if (HANDLE process = OpenProcess(READ_CONTROL, FALSE, pid)) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool ownerRights = false;
    if (GetSecurityInfo(process, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &acl, nullptr, &descriptor) == ERROR_SUCCESS &&
        acl) {
      BYTE owner[SECURITY_MAX_SID_SIZE];
      DWORD size = sizeof owner;
      CreateWellKnownSid(WinCreatorOwnerRightsSid, nullptr, owner, &size);
      for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(acl, i, &entry)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(&allowed->SidStart, owner) && !(allowed->Mask & (WRITE_DAC | WRITE_OWNER))) {
          ownerRights = true;
        }
      }
    }
    if (descriptor) LocalFree(descriptor);
    CloseHandle(process);
    if (!ownerRights) granted += " (no OWNER RIGHTS entry without WRITE_DAC)";
  }
  return granted;
}

TEST_F(KillTest, NoProgramOfTheUserEndsStopsOrWritesIntoTheLockOrItsGuardians) {
  // Each guardian and each lock brought back is tried the moment it is seen: the start that made
  // it gave it its list. The first lock, which this test starts, puts the list on itself as it
  // starts, and is tried once it is up.
  std::atomic<bool> stop{false};
  std::atomic<DWORD> first{0};
  std::mutex guard;
  std::map<DWORD, std::string> seen;
  std::thread watch([&] {
    while (!stop) {
      for (DWORD pid : ProcessesIn(folder_.Folder())) {
        const std::lock_guard<std::mutex> hold(guard);
        if (pid != first && !seen.contains(pid)) seen[pid] = GrantedRights(pid);
      }
      Sleep(2);
    }
  });
  const auto tryBroughtBack = [&] {
    const DWORD killed = Owner().Pid();
    Owner().Kill();
    ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back";
    ASSERT_NE(Owner().Pid(), killed);
  };
  ASSERT_NO_FATAL_FAILURE(Lock());
  {
    const std::lock_guard<std::mutex> hold(guard);
    first = program_->Pid();
    seen[first] = GrantedRights(first);  // in place of what was seen before its own code ran
  }
  const bool guarded = Guarded();
  if (guarded) tryBroughtBack();
  const bool guardedAgain = Guarded();
  stop = true;
  watch.join();
  ASSERT_TRUE(guarded && guardedAgain);
  ASSERT_EQ(seen.size(), 4u) << "the first lock, its guardians and the lock brought back";
  for (const auto& [pid, granted] : seen) EXPECT_EQ(granted, "") << "process " << pid;

  // As the task manager's "End task" on the program's name.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring commandLine = L"taskkill.exe /f /im murkveil.exe";
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &info));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 15000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  EXPECT_NE(code, 0u) << "taskkill says it ended the program";
  const std::vector<DWORD> before = ProcessesIn(folder_.Folder());
  EXPECT_FALSE(HappensWithin([&] { return ProcessesIn(folder_.Folder()) != before; }, 2s))
      << "a process of the program ended or was started again";
  ExpectCovered("taskkill");
  ASSERT_NO_FATAL_FAILURE(UserUnlocks());
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).empty(); }, 5s))
      << "the right password left a process of the program";
}

// The password file rewritten with another password, removed or made a folder while locked, then
// the lock killed: the lock brought back compares with what the first lock read.
struct PasswordFileCase {
  const char* name;
  void (*change)(const ProgramFolder& folder);
  bool otherPassword;  // the file now holds "intruder's"
  friend void PrintTo(const PasswordFileCase& c, std::ostream* os) { *os << c.name; }
};

class PasswordFileChangeTest : public KillTest,
                               public ::testing::WithParamInterface<PasswordFileCase> {};

TEST_P(PasswordFileChangeTest, TheOwnersPasswordStillUnlocksTheLockBroughtBack) {
  ASSERT_NO_FATAL_FAILURE(Lock());
  ASSERT_TRUE(Guarded());
  GetParam().change(folder_);
  ASSERT_NO_FATAL_FAILURE(KillTheLock("kill"));
  ASSERT_TRUE(Guarded());
  if (GetParam().otherPassword) {
    HWND login = KeyShowsTheDialog();
    ASSERT_NE(login, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "intruder's"));
    ASSERT_NO_FATAL_FAILURE(ExpectUnlocksAndGivesBack(login, kPassword));
  } else {
    ASSERT_NO_FATAL_FAILURE(UserUnlocks());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PasswordFileChangeTest,
    ::testing::Values(PasswordFileCase{"Rewritten",
                                       [](const ProgramFolder& f) {
                                         f.WritePasswordFile(PasswordFileFor("intruder's"));
                                       },
                                       true},
                      PasswordFileCase{"Removed",
                                       [](const ProgramFolder& f) {
                                         EXPECT_TRUE(
                                             DeleteFileA(f.Folder().File("vantor.dat").c_str()));
                                       },
                                       false},
                      PasswordFileCase{"MadeAFolder",
                                       [](const ProgramFolder& f) {
                                         const std::string file = f.Folder().File("vantor.dat");
                                         EXPECT_TRUE(DeleteFileA(file.c_str()));
                                         EXPECT_TRUE(CreateDirectoryA(file.c_str(), nullptr));
                                       },
                                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KillTest, CancelledSettingsLeaveNoProcess) {
  const std::vector<std::string> dialogFirst{"Setup=1"};
  ASSERT_NE(Start({.settings = dialogFirst, .keyFile = kKeyFile}).Pid(), 0u);
  HWND settings = program_->WaitForWindow(Visible(kSettingsDialog));
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(ClickOn(ChildWithText(settings, "Cancel")));
  EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).empty(); }, 5s));
}

}  // namespace
}  // namespace mv::e2e
