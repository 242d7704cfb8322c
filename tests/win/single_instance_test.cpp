// What a lock that is up is known by: the program file its process runs, and every spelling of a
// folder leading to one final path.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/single_instance.hpp"
#include "folder_link.hpp"
#include "store/paths.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

class SameFileTest : public WinTest {
 protected:
  // A sub-folder whose long name has a different short one.
  std::string LongFolder() const {
    const std::string path = folder_ + "\\A folder with a long name";
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }
};

TEST_F(SameFileTest, EverySpellingOfAFolderLeadsToOneFinalPath) {
  const std::string folder = LongFolder();
  char shortName[MAX_PATH];
  const DWORD n = GetShortPathNameA(folder.c_str(), shortName, sizeof shortName);
  ASSERT_GT(n, 0u);
  ASSERT_NE(std::string(shortName, n), folder) << "no short name to try";
  std::string upper = folder;
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  bool relativeSame = false;
  {
    ScopedCurrentDirectory in(folder_);
    relativeSame = app::SameFile(".\\A folder with a long name\\", folder);
  }
  EXPECT_TRUE(app::SameFile(std::string(shortName, n), folder));
  EXPECT_TRUE(app::SameFile(upper, folder));
  EXPECT_TRUE(app::SameFile(folder + "\\", folder));
  EXPECT_TRUE(relativeSame);
  EXPECT_FALSE(app::SameFile(folder_, folder));
  EXPECT_EQ(app::FinalPath(upper), app::FinalPath(folder));
}

TEST_F(SameFileTest, ASymbolicLinkLeadsToWhereItPoints) {
  const std::string folder = LongFolder();
  const std::string link = folder_ + "\\link";
  if (!folders::MakeFolderLink(link, folder)) GTEST_SKIP() << "no symbolic link can be made here";
  EXPECT_TRUE(app::SameFile(link, folder));
  EXPECT_TRUE(app::SameFile(link + "\\..\\link", folder));
  EXPECT_EQ(app::FinalPath(link), app::FinalPath(folder));
  EXPECT_FALSE(app::SameFile(link, folder_));
}

TEST_F(SameFileTest, MurkveilProgramsAreKnownByTheirFileNotTheirName) {
  // The real program beside this test program, under its own name and under another.
  const std::string here = store::ProgramPath().substr(0, store::ProgramPath().find_last_of('\\'));
  const std::string program = here + "\\murkveil.exe";
  const std::string renamed = folder_ + "\\screen saver.scr";
  ASSERT_TRUE(CopyFileA(program.c_str(), renamed.c_str(), FALSE));
  EXPECT_TRUE(app::IsMurkveilProgram(program));
  EXPECT_TRUE(app::IsMurkveilProgram(renamed));
  EXPECT_TRUE(app::IsMurkveilProgram(store::ProgramPath())) << "this process's own file";
  // Another program, and a file that is no program at all.
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_FALSE(app::IsMurkveilProgram(std::string(system) + "\\notepad.exe"));
  WriteFile("murkveil.exe", "MZ not really");
  EXPECT_FALSE(app::IsMurkveilProgram(Path("murkveil.exe")));
  EXPECT_FALSE(app::IsMurkveilProgram(""));
}

TEST_F(SameFileTest, NoLockIsUpWhileOnlyThisProcessHasALockWindow) {
  // A window of the lock screen's class over the whole screen, but of this process: a run never
  // counts itself.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"MurkveilLockScreen";
  RegisterClassW(&wc);
  HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                      GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                      nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  for (const app::LockUp& lock : app::OtherLocksUp()) EXPECT_NE(lock.window, window);
  DestroyWindow(window);
}

TEST(LockOrderTest, TheLockWhoseProcessStartedFirstStays) {
  const app::LockUp lock{nullptr, 200, 1000};
  EXPECT_TRUE(app::ComesFirst(lock, 1001, 100));
  EXPECT_FALSE(app::ComesFirst(lock, 999, 300));
  EXPECT_TRUE(app::ComesFirst(lock, 1000, 300));
  EXPECT_FALSE(app::ComesFirst(lock, 1000, 100));
}

}  // namespace
}  // namespace mv::testing
