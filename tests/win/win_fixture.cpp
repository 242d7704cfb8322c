#include "win_fixture.hpp"

#include "app/flow.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"
#include "ui/window.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

// Whatever a test locked, the next one starts with the system unlocked.
void ReleaseSystemLock() {
  winapi::SetSystemKeys(true);
  winapi::EnableTaskbar(true);
}

}  // namespace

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
}

void WinTest::TearDown() {
  app::ResetForTesting();
  Pump();
  app::SetEnderForTesting(nullptr);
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

void WinTest::Pump() {
  for (int i = 0; i < 5; ++i) {
    ui::PumpMessages();
    Sleep(5);
  }
}

}  // namespace mv::testing
