#include "win_fixture.hpp"

#include <fstream>
#include <sstream>

#include "app/flow.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"
#include "ui/window.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

std::string MakeTempFolder(const char* prefix) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  char path[MAX_PATH];
  GetTempFileNameA(base, prefix, 0, path);
  DeleteFileA(path);
  CreateDirectoryA(path, nullptr);
  return path;
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

// Whatever a test locked, the next one starts with the system unlocked.
void ReleaseSystemLock() {
  winapi::SetSystemKeys(true);
  winapi::EnableTaskbar(true);
}

}  // namespace

void WinTest::SetUp() {
  ReleaseSystemLock();
  folder_ = MakeTempFolder("mvp");
  currentDir_ = MakeTempFolder("mvc");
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
  RemoveTree(folder_);
  RemoveTree(currentDir_);
  ReleaseSystemLock();
}

std::string WinTest::Path(const std::string& name) const { return folder_ + "\\" + name; }

void WinTest::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out << content;
}

std::optional<std::string> WinTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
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
