// One lock at a time per program folder, whatever spelling of the folder a run was started from.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/single_instance.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

class SingleLockTest : public WinTest {
 protected:
  // A sub-folder whose long name has a different short one.
  std::string LongFolder() const {
    const std::string path = folder_ + "\\A folder with a long name";
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }
};

TEST_F(SingleLockTest, SecondTakeOfOneFolderIsRefusedUntilTheFirstIsReleased) {
  app::SingleLock first, second;
  ASSERT_TRUE(first.Take(folder_));
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(first.Take(folder_)) << "the holder was refused";
  EXPECT_FALSE(second.Take(folder_));
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_TRUE(second.Take(folder_));
}

TEST_F(SingleLockTest, EverySpellingOfTheFolderIsTheSameLock) {
  const std::string folder = LongFolder();
  char shortName[MAX_PATH];
  const DWORD n = GetShortPathNameA(folder.c_str(), shortName, sizeof shortName);
  ASSERT_GT(n, 0u);
  ASSERT_NE(std::string(shortName, n), folder) << "no short name to try";
  std::string upper = folder;
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  const std::string relative = ".\\A folder with a long name\\";
  const std::string asItIs = app::LockObjectName(folder);
  const std::string fromRelative = app::LockObjectName(relative);
  SetCurrentDirectoryA(current);

  EXPECT_EQ(app::LockObjectName(std::string(shortName, n)), asItIs);
  EXPECT_EQ(app::LockObjectName(upper), asItIs);
  EXPECT_EQ(app::LockObjectName(folder + "\\"), asItIs);
  EXPECT_EQ(fromRelative, asItIs);
  EXPECT_NE(app::LockObjectName(folder_), asItIs);
  EXPECT_EQ(asItIs.rfind("Local\\", 0), 0u) << asItIs;
  EXPECT_EQ(asItIs.find('\\', 6), std::string::npos) << asItIs;

  app::SingleLock first, second;
  ASSERT_TRUE(first.Take(upper));
  EXPECT_FALSE(second.Take(std::string(shortName, n)));
}

TEST_F(SingleLockTest, AnotherFolderHasALockOfItsOwn) {
  app::SingleLock first, second;
  ASSERT_TRUE(first.Take(folder_));
  EXPECT_TRUE(second.Take(LongFolder()));
}

}  // namespace
}  // namespace mv::testing
