#include "win_fixture.hpp"

#include "store/scramble_key.hpp"
#include "ui/window.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

// Whatever a test locked, the next one starts with the system unlocked.
void ReleaseSystemLock() {
  winapi::RestoreSystemKeys();
  winapi::EnableTaskbar(true);
}

// Under Wine the desktop that owns the tray window ends a few seconds after the last window of
// any program has gone; a window of the test program's own keeps it there for the whole run.
class DesktopKeeper : public ::testing::Environment {
 public:
  void SetUp() override {
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    for (int i = 0; i < 300 && !FindWindowA("Shell_traywnd", ""); ++i) Sleep(50);
  }
  void TearDown() override { DestroyWindow(window_); }

 private:
  HWND window_ = nullptr;
};

[[maybe_unused]] const auto* const g_desktopKeeper =
    ::testing::AddGlobalTestEnvironment(new DesktopKeeper);

}  // namespace

bool ScreenSaverRunning() {
  BOOL running = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  return running != FALSE;
}

bool TaskbarEnabled() {
  HWND tray = FindWindowA("Shell_traywnd", "");
  return tray && IsWindowEnabled(tray);
}

std::optional<int> DpiAwarenessOf(HWND window) {
  using GetContext = HANDLE(WINAPI*)(HWND);
  using GetAwareness = int(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  const auto context = reinterpret_cast<GetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  const auto awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  if (!context || !awareness) return std::nullopt;
  return awareness(context(window));
}

int CursorCount() {
  ShowCursor(FALSE);
  return ShowCursor(TRUE);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& folder) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  previous_ = cwd;
  SetCurrentDirectoryA(folder.c_str());
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { SetCurrentDirectoryA(previous_.c_str()); }

WinTest::UnlockedSystem::UnlockedSystem() { ReleaseSystemLock(); }
WinTest::UnlockedSystem::~UnlockedSystem() { ReleaseSystemLock(); }

WinTest::WinTest() { store::SetScrambleKey(kTestKey); }

WinTest::~WinTest() {
  app::ResetForTesting();
  Pump();
  winapi::ForgetStartAtNextSignIn();
}

void WinTest::FixClock(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year), t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day), t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute), t.wSecond = static_cast<WORD>(second);
  clock_.emplace([t] { return t; });  // the clock before goes first, putting the system's back
}

std::string WinTest::Path(const std::string& name) const { return folder_ + "\\" + name; }

void WinTest::WriteFile(const std::string& name, const std::string& content) const {
  programFolder_.Write(name, content);
}

std::optional<std::string> WinTest::ReadFile(const std::string& name) const {
  return programFolder_.Read(name);
}

void WinTest::WriteSetting(const std::string& key, const std::string& value) const {
  WritePrivateProfileStringA("Murkveil", key.c_str(), value.c_str(), Path("vantor.ini").c_str());
}

std::string WinTest::ReadSetting(const std::string& key, const std::string& section) const {
  char buffer[256];
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "(missing)", buffer,
                                           sizeof buffer, Path("vantor.ini").c_str());
  return std::string(buffer, n);
}

std::optional<std::string> WinTest::ReadCurrentDirFile(const std::string& name) const {
  return currentFolder_.Read(name);
}

void WinTest::Pump() {
  for (int i = 0; i < 5; ++i) {
    ui::PumpMessages();
    Sleep(5);
  }
}

}  // namespace mv::testing
