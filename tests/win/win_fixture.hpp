#pragma once
// In-process tests of the real windows: each test gets a fresh program folder and current
// directory, a known scramble key, and a recorder in place of ending the process. Every stand-in
// is a scoped object of the fixture (or of the test): each puts back what it replaced when it goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/flow.hpp"
#include "app/guardian.hpp"
#include "app/process_protection.hpp"
#include "store/paths.hpp"
#include "temp_folder.hpp"
#include "winapi/log_file.hpp"
#include "winapi/sign_in_start.hpp"

namespace mv::testing {

inline constexpr char kTestKey[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// What a user would see of the system: the screen-saver flag, the taskbar's state, the cursor
// display count (left as it was).
bool ScreenSaverRunning();
bool TaskbarEnabled();
int CursorCount();

// A window's DPI awareness (1 system-aware, 2 per-monitor); nullopt where the system has no
// per-window awareness (before Windows 10 1607).
inline constexpr int kSystemAware = 1, kPerMonitorAware = 2;
std::optional<int> DpiAwarenessOf(HWND window);

// Closes every message box the program shows on this thread, and keeps their captions and texts.
// `onBox` runs on the watching thread while each box stands, before it is answered: what the
// program shows beside it then.
class MessageBoxes {
 public:
  explicit MessageBoxes(std::function<void()> onBox = {})
      : thread_(GetCurrentThreadId()), onBox_(std::move(onBox)), watcher_([this] { Watch(); }) {}
  ~MessageBoxes() {
    stop_ = true;
    watcher_.join();
  }
  struct Box {
    std::string caption, text;
  };
  std::vector<Box> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (std::string(name) == "#32770" && IsWindowVisible(hwnd)) {
      *reinterpret_cast<HWND*>(param) = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  void Watch() {
    HWND last = nullptr;
    while (!stop_) {
      HWND box = nullptr;
      EnumThreadWindows(thread_, Collect, reinterpret_cast<LPARAM>(&box));
      if (box && box != last) {
        char caption[256] = {}, text[1024] = {};
        GetWindowTextA(box, caption, sizeof caption);
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        if (onBox_) onBox_();
        {
          std::lock_guard<std::mutex> lock(mutex_);
          seen_.push_back({caption, text});
        }
        last = box;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(10);
    }
  }

  DWORD thread_;
  std::function<void()> onBox_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Box> seen_;
  std::thread watcher_;
};

// The current directory, changed for as long as this lives.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& folder);
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  ~ScopedCurrentDirectory();

 private:
  std::string previous_;
};

// The fixture's seams are members, so they are in place before a derived fixture's own stand-ins
// and go after them; the windows are destroyed while all of them still stand.
// Where the in-process tests' locks name the program for the next sign-in.
inline constexpr wchar_t kTestSignInKey[] = L"Software\\Murkveil tests\\Run";

class WinTest : public ::testing::Test {
 protected:
  WinTest();
  ~WinTest() override;

  // Sets the clock of the logs to this local time until the test ends or the clock is fixed again.
  void FixClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  // A file of the program folder.
  std::string Path(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& content) const;
  std::optional<std::string> ReadFile(const std::string& name) const;
  // Writes a key of the settings file the way a user's hand edit would.
  void WriteSetting(const std::string& key, const std::string& value) const;
  // A key of the settings file as it stands; "(missing)" when it is not there.
  std::string ReadSetting(const std::string& key, const std::string& section = "Murkveil") const;
  // A file of the current directory, where the logs go.
  std::optional<std::string> ReadCurrentDirFile(const std::string& name) const;

  // Handles the queued messages, a few times over, so deferred handlers have run.
  static void Pump();

 private:
  // Made in the order of declaration, undone in the reverse one.

  // Whatever a test locked, it and the next one start with the system unlocked.
  struct UnlockedSystem {
    UnlockedSystem();
    ~UnlockedSystem();
  };
  UnlockedSystem unlocked_;
  testfiles::TempFolder programFolder_{"mvp"}, currentFolder_{"mvc"};

 protected:
  const std::string folder_ = programFolder_.Path();  // the program folder
  // The current directory, a different folder.
  const std::string currentDir_ = currentFolder_.Path();
  std::optional<int> endedWith_;

 private:
  ScopedCurrentDirectory inCurrentDir_{currentDir_};
  store::ScopedProgramFolder inFolder_{folder_};
  app::ScopedEnder recordEnd_{[this](int code) { endedWith_ = code; }};
  // The test program is not the program: it must never start itself as a guardian, nor be named
  // for the next sign-in of whoever runs the tests.
  app::ScopedGuardianEnabled noGuardian_{false};
  winapi::ScopedSignInKey signInKey_{kTestSignInKey};
  app::ScopedThisProcessProtection unprotected_{false};
  std::optional<winapi::ScopedClock> clock_;
};

}  // namespace mv::testing
