// The system lock and the task log as the rest of the machine sees them: the taskbar, the keys
// that switch programs, and the list of processes written while locked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <thread>

#include "driver.hpp"
#include "lock_session.hpp"

namespace mv::e2e {
namespace {

const std::string kPassword = "Sh!ft Typed";

class SystemLockTest : public SystemLockSession {};

// ---- the taskbar

TEST_F(SystemLockTest, TaskbarIsDisabledWhileLockedAndTheTypedPasswordGivesItBack) {
  ASSERT_NO_FATAL_FAILURE(
      StartLocked({"SysLock=1", "TaskLog=0", "Style=2"}, PasswordFileFor(kPassword)));
  EXPECT_TRUE(WaitUntil([] { return !IsWindowEnabled(Tray()); }, 5s)) << "the taskbar is enabled";
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(IsWindowEnabled(Tray()));
  // The dialog's own selection keys (Home, Shift+End) pass the keyboard block: the right password
  // typed after a wrong one replaces it.
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "wrong"));
  EXPECT_FALSE(IsWindowEnabled(Tray()));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocksAndGivesBack(login, kPassword));
}

// ---- the keys that switch programs

// What every other program on the desktop gets of the keyboard: a low-level hook of this process,
// put in before the lock's own, sees only the keys that the lock's hook (always the newer one:
// the lock puts it in again now and then) lets through. It runs on a thread of its own, since a
// hook's thread must keep handling messages for the keys to go on.
class KeySink {
 public:
  KeySink() : thread_([this] { Run(); }) {
    WaitUntil([this] { return ready_.load(); }, 5s);
  }
  KeySink(const KeySink&) = delete;
  KeySink& operator=(const KeySink&) = delete;
  ~KeySink() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

  bool Hooked() const { return hooked_; }

  // Sends the chords, each pressed and let go in turn, then a marker key that types nothing;
  // returns the keys that came down before the marker. The input arrives in order, so once the
  // marker is in, nothing sent before it is still on its way.
  std::optional<std::vector<WORD>> Receive(const std::vector<std::vector<WORD>>& chords) {
    Clear();
    std::vector<INPUT> inputs;
    const auto key = [&](WORD vk, bool up) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = vk;
      in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
      in.ki.dwFlags =
          (up ? KEYEVENTF_KEYUP : 0) | (vk == VK_LWIN || vk == VK_RWIN ? KEYEVENTF_EXTENDEDKEY : 0);
      inputs.push_back(in);
    };
    for (const auto& chord : chords) {
      for (WORD vk : chord) key(vk, false);
      for (auto vk = chord.rbegin(); vk != chord.rend(); ++vk) key(*vk, true);
    }
    key(kMarker, false);
    key(kMarker, true);
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) !=
        inputs.size()) {
      return std::nullopt;
    }
    std::vector<WORD> keys;
    const bool marked = WaitUntil(
        [&] {
          keys = Keys();
          return std::find(keys.begin(), keys.end(), kMarker) != keys.end();
        },
        5s);
    if (!marked) return std::nullopt;
    keys.erase(std::find(keys.begin(), keys.end(), kMarker), keys.end());
    return keys;
  }

  static constexpr WORD kMarker = VK_F24;

 private:
  static KeySink*& Current() {
    static KeySink* sink = nullptr;
    return sink;
  }
  void Run() {
    threadId_ = GetCurrentThreadId();
    Current() = this;
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, Proc, GetModuleHandleA(nullptr), 0);
    hooked_ = hook != nullptr;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
    ready_ = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    if (hook) UnhookWindowsHookEx(hook);
    Current() = nullptr;
  }
  static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION && (w == WM_KEYDOWN || w == WM_SYSKEYDOWN) && Current()) {
      std::lock_guard<std::mutex> hold(Current()->mutex_);
      Current()->keys_.push_back(
          static_cast<WORD>(reinterpret_cast<const KBDLLHOOKSTRUCT*>(l)->vkCode));
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  std::vector<WORD> Keys() {
    std::lock_guard<std::mutex> hold(mutex_);
    return keys_;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    keys_.clear();
  }

  std::mutex mutex_;
  std::vector<WORD> keys_;
  std::atomic<bool> ready_{false};
  bool hooked_ = false;
  DWORD threadId_ = 0;
  std::thread thread_;
};

struct Chord {
  const char* name;
  std::vector<WORD> keys;  // pressed in this order; the last one is what the block swallows
};

const std::vector<Chord> kShellChords{
    {"Alt+Tab", {VK_MENU, VK_TAB}},
    {"Ctrl+Esc", {VK_CONTROL, VK_ESCAPE}},
    {"Win", {VK_LWIN}},
    {"Ctrl+Shift+Esc", {VK_CONTROL, VK_SHIFT, VK_ESCAPE}},
};

std::vector<std::vector<WORD>> KeysOf(const std::vector<Chord>& chords) {
  std::vector<std::vector<WORD>> keys;
  for (const Chord& c : chords) keys.push_back(c.keys);
  return keys;
}

std::string Names(const std::vector<WORD>& keys) {
  std::string text;
  char name[64];
  for (WORD vk : keys) {
    const LONG scan = static_cast<LONG>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
    if (vk == VK_LWIN) {
      std::snprintf(name, sizeof name, "LWin");
    } else if (!GetKeyNameTextA(scan, name, sizeof name)) {
      std::snprintf(name, sizeof name, "vk %u", vk);
    }
    text += (text.empty() ? "" : " ") + std::string(name);
  }
  return text;
}

TEST_F(SystemLockTest, ShellKeysReachNoOtherProgramWhileLockedAndDoAfterTheUnlock) {
  KeySink sink;
  ASSERT_TRUE(sink.Hooked());
  ASSERT_NO_FATAL_FAILURE(
      StartLocked({"SysLock=1", "TaskLog=0", "Style=2"}, PasswordFileFor(kPassword)));
  ASSERT_TRUE(WaitUntil([] { return !IsWindowEnabled(Tray()); }, 5s)) << "not locked";
  {
    const auto locked = sink.Receive(KeysOf(kShellChords));
    ASSERT_TRUE(locked.has_value()) << "the marker key did not arrive while locked";
    for (const Chord& chord : kShellChords) {
      EXPECT_EQ(std::count(locked->begin(), locked->end(), chord.keys.back()), 0)
          << chord.name << " reached the window: " << Names(*locked);
    }
  }
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));

  const auto unlocked = sink.Receive(KeysOf(kShellChords));
  ASSERT_TRUE(unlocked.has_value()) << "the marker key did not arrive after the unlock";
  std::vector<WORD> every;
  for (const Chord& chord : kShellChords)
    every.insert(every.end(), chord.keys.begin(), chord.keys.end());
  EXPECT_EQ(Names(*unlocked), Names(every));
}

// ---- the task log

struct TaskLogEntry {
  std::string dateTime;
  std::vector<std::string> processes;
};

// The entries of a task log: an empty line, the date line, the process lines, an empty line.
// nullopt when the text is not made of such entries.
std::optional<std::vector<TaskLogEntry>> TaskLogEntries(const std::string& text) {
  if (!text.ends_with("\r\n")) return std::nullopt;
  const std::vector<std::string> lines = LinesOf(text);
  std::vector<TaskLogEntry> entries;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (!lines[i].empty() || i + 2 >= lines.size() || lines[i + 1].empty()) return std::nullopt;
    TaskLogEntry entry{lines[i + 1], {}};
    for (i += 2; i < lines.size() && !lines[i].empty(); ++i) entry.processes.push_back(lines[i]);
    if (i == lines.size()) return std::nullopt;  // no closing empty line
    ++i;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool NamesThisProgram(const std::string& process) {
  std::string lower = process;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "murkveil.exe" || lower.ends_with("\\murkveil.exe");
}

TEST_F(SystemLockTest, TaskLogGetsAnEntryAtActivationAndAnotherAfterCancel) {
  const SYSTEMTIME from = LocalTimeNow();
  ASSERT_NO_FATAL_FAILURE(
      StartLocked({"SysLock=0", "TaskLog=1", "Cancel=1", "Style=2"}, PasswordFileFor(kPassword)));
  const auto entries = [&] {
    return TaskLogEntries(folder_.CurrentDir().Read("tasklog.txt").value_or(""))
        .value_or(std::vector<TaskLogEntry>{});
  };
  ASSERT_TRUE(WaitUntil([&] { return entries().size() == 1; }, 5s))
      << ::testing::PrintToString(folder_.CurrentDir().Read("tasklog.txt"));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(entries().size(), 1u) << "an entry without an activation";
  ASSERT_TRUE(PressKey(login, VK_ESCAPE));
  ASSERT_TRUE(WaitUntil([&] { return entries().size() == 2; }, 5s))
      << ::testing::PrintToString(folder_.CurrentDir().Read("tasklog.txt"));
  const SYSTEMTIME to = LocalTimeNow();
  for (const TaskLogEntry& entry : entries()) {
    EXPECT_TRUE(IsDateTimeBetween(entry.dateTime, from, to)) << entry.dateTime;
    EXPECT_TRUE(std::any_of(entry.processes.begin(), entry.processes.end(), NamesThisProgram))
        << ::testing::PrintToString(entry.processes);
  }
  EXPECT_FALSE(folder_.Folder().Read("tasklog.txt").has_value()) << "logged in the program folder";

  ASSERT_EQ(OpenDialog(), login);
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, kPassword));
  EXPECT_EQ(entries().size(), 2u);
}

}  // namespace
}  // namespace mv::e2e
