#include "win_fixture.hpp"

#include "app/flow.hpp"
#include "app/guardian.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"
#include "ui/window.hpp"
#include "winapi/log_file.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

// Whatever a test locked, the next one starts with the system unlocked.
void ReleaseSystemLock() {
  winapi::SetSystemKeys(true);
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

int CursorCount() {
  ShowCursor(FALSE);
  return ShowCursor(TRUE);
}

void FixClock(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year), t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day), t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute), t.wSecond = static_cast<WORD>(second);
  winapi::SetClockForTesting([t] { return t; });
}

void WinTest::SetUp() {
  ReleaseSystemLock();
  programFolder_ = std::make_unique<testfiles::TempFolder>("mvp");
  currentFolder_ = std::make_unique<testfiles::TempFolder>("mvc");
  folder_ = programFolder_->Path();
  currentDir_ = currentFolder_->Path();
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  oldCurrentDir_ = cwd;
  SetCurrentDirectoryA(currentDir_.c_str());
  store::SetProgramFolderForTesting(folder_);
  store::SetScrambleKey(kTestKey);
  app::SetEnderForTesting([this](int code) { endedWith_ = code; });
  // The test program is not the program: it must never start itself as a guardian.
  app::SetGuardianEnabledForTesting(false);
}

void WinTest::TearDown() {
  app::ResetForTesting();
  Pump();
  app::SetEnderForTesting(nullptr);
  winapi::SetClockForTesting(nullptr);
  store::SetProgramFolderForTesting("");
  SetCurrentDirectoryA(oldCurrentDir_.c_str());
  programFolder_.reset();
  currentFolder_.reset();
  ReleaseSystemLock();
}

std::string WinTest::Path(const std::string& name) const { return folder_ + "\\" + name; }

void WinTest::WriteFile(const std::string& name, const std::string& content) const {
  programFolder_->Write(name, content);
}

std::optional<std::string> WinTest::ReadFile(const std::string& name) const {
  return programFolder_->Read(name);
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
  return currentFolder_->Read(name);
}

void WinTest::Pump() {
  for (int i = 0; i < 5; ++i) {
    ui::PumpMessages();
    Sleep(5);
  }
}

}  // namespace mv::testing
