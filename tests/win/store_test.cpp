// The settings file, the password file and the scramble key file, on the real file system.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store/password_file.hpp"
#include "store/scramble.hpp"
#include "store/scramble_key.hpp"
#include "store/settings.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

class StoreTest : public WinTest {
 protected:
  // Every name in the program folder, so a test sees any file left behind.
  std::set<std::string> FolderNames() const {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder_ + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") names.insert(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }

  static std::string Line(const std::string& password) {
    return *store::Scramble(password, kTestKey) + "\r\n";
  }
};

// --- The settings file ---

TEST_F(StoreTest, MissingFileSectionOrKeyReadsAsNoValue) {
  EXPECT_EQ(store::ReadSetting(store::kStyle), "<no value>");

  WriteFile("vantor.ini", "[Other]\r\nStyle=3\r\n");
  EXPECT_EQ(store::ReadSetting(store::kStyle), "<no value>");

  WriteFile("vantor.ini", "[Murkveil]\r\nCursor=1\r\n");
  EXPECT_EQ(store::ReadSetting(store::kStyle), "<no value>");
  EXPECT_EQ(store::ReadSetting(store::kCursor), "1");
}

TEST_F(StoreTest, EmptyEntryReadsAsEmptyTextAndLongOnesAreCutTo255) {
  std::string value;
  while (value.size() < 300) value += "0123456789";
  WriteFile("vantor.ini", "[Murkveil]\r\nStyle=3\r\nCancel=\r\nTile=" + value + "\r\n");
  ASSERT_EQ(store::ReadSetting(store::kStyle), "3");
  EXPECT_EQ(store::ReadSetting(store::kCancel), "");
  EXPECT_EQ(store::ReadSetting(store::kTile), value.substr(0, 255));
}

// Nothing is cached: a hand edit between two reads is seen by the second.
TEST_F(StoreTest, EveryReadGoesToTheFile) {
  WriteSetting("Style", "4");
  EXPECT_EQ(store::ReadSetting(store::kStyle), "4");
  WriteSetting("Style", "2");
  EXPECT_EQ(store::ReadSetting(store::kStyle), "2");
  DeleteFileA(Path("vantor.ini").c_str());
  EXPECT_EQ(store::ReadSetting(store::kStyle), "<no value>");
}

TEST_F(StoreTest, SetValueWritesDecimalTextAndKeepsEverythingElse) {
  WriteFile("vantor.ini",
            "[Murkveil]\r\nTile=tiles\\stone.bmp\r\nStyle=1\r\n[Other]\r\nStyle=9\r\n");
  store::WriteSetting(store::kStyle, 3);
  store::WriteSetting(store::kCursor, -5);
  store::WriteSetting(store::kSetup, 0);
  store::WriteSetting(store::kSysLock, INT32_MIN);

  EXPECT_EQ(ReadSetting("Style"), "3");
  EXPECT_EQ(ReadSetting("Cursor"), "-5");
  EXPECT_EQ(ReadSetting("Setup"), "0");
  EXPECT_EQ(ReadSetting("SysLock"), "-2147483648");
  EXPECT_EQ(ReadSetting("Tile"), "tiles\\stone.bmp");
  EXPECT_EQ(ReadSetting("Style", "Other"), "9");
  const auto content = ReadFile("vantor.ini");
  ASSERT_TRUE(content.has_value());
  EXPECT_NE(content->find("Cursor=-5"), std::string::npos);

  EXPECT_EQ(store::ReadSetting(store::kCursor), "-5");
}

TEST_F(StoreTest, SetValueCreatesTheFileAndSection) {
  store::WriteSetting(store::kStyle, 2);
  EXPECT_EQ(ReadSetting("Style"), "2");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.ini"});
}

// --- The password file ---

TEST_F(StoreTest, SavedPasswordReadsBack) {
  EXPECT_EQ(store::SaveStoredPassword("secret"), store::SaveResult::Saved);
  EXPECT_EQ(ReadFile("vantor.dat"), Line("secret"));
  EXPECT_EQ(store::LoadStoredPassword(), "secret");

  EXPECT_EQ(store::SaveStoredPassword(""), store::SaveResult::Saved);
  EXPECT_EQ(ReadFile("vantor.dat"), "\r\n");
  EXPECT_EQ(store::LoadStoredPassword(), "");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.dat"});
}

TEST_F(StoreTest, SavingTwiceLeavesOneLine) {
  ASSERT_EQ(store::SaveStoredPassword("a much longer first password"), store::SaveResult::Saved);
  ASSERT_EQ(store::SaveStoredPassword("second"), store::SaveResult::Saved);
  EXPECT_EQ(ReadFile("vantor.dat"), Line("second"));
  EXPECT_EQ(store::LoadStoredPassword(), "second");
}

TEST_F(StoreTest, LastOfSeveralLinesIsTheStoredPassword) {
  WriteFile("vantor.dat", Line("first") + Line("second") + Line("third"));
  EXPECT_EQ(store::LoadStoredPassword(), "third");
  WriteFile("vantor.dat", Line("first") + "\r\n");
  EXPECT_EQ(store::LoadStoredPassword(), "");
}

TEST_F(StoreTest, LoadSaysWhenTheFileCannotBeRead) {
  EXPECT_EQ(store::LoadStoredPassword(), std::nullopt);
  ASSERT_TRUE(CreateDirectoryA(Path("vantor.dat").c_str(), nullptr));
  EXPECT_EQ(store::LoadStoredPassword(), std::nullopt);
}

TEST_F(StoreTest, RefusedPasswordLeavesTheOldFile) {
  // Byte 1 meets the key's 'b' (98): 171 + 98 = 269, a carriage return once scrambled.
  ASSERT_EQ(store::Scramble("\xAB", kTestKey), "\r");

  EXPECT_EQ(store::SaveStoredPassword("\xAB"), store::SaveResult::Unstorable);
  EXPECT_TRUE(FolderNames().empty());

  ASSERT_EQ(store::SaveStoredPassword("old"), store::SaveResult::Saved);
  const auto before = ReadFile("vantor.dat");
  EXPECT_EQ(store::SaveStoredPassword("\xAB"), store::SaveResult::Unstorable);
  EXPECT_EQ(ReadFile("vantor.dat"), before);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.dat"});
  EXPECT_EQ(store::LoadStoredPassword(), "old");
}

TEST_F(StoreTest, WithoutAKeyNothingIsSavedAndNothingReadsBack) {
  ASSERT_EQ(store::SaveStoredPassword("old"), store::SaveResult::Saved);
  const auto before = ReadFile("vantor.dat");
  store::SetScrambleKey("");
  EXPECT_EQ(store::SaveStoredPassword("new"), store::SaveResult::NoKey);
  EXPECT_EQ(ReadFile("vantor.dat"), before);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.dat"});
  // Not even a file without a line passes for the empty password.
  EXPECT_EQ(store::LoadStoredPassword(), std::nullopt);
  WriteFile("vantor.dat", "");
  EXPECT_EQ(store::LoadStoredPassword(), std::nullopt);
}

TEST_F(StoreTest, SaveThatCannotCompleteKeepsTheOldFileWhole) {
  ASSERT_EQ(store::SaveStoredPassword("old"), store::SaveResult::Saved);
  const auto before = ReadFile("vantor.dat");
  const auto namesBefore = FolderNames();

  // Held open by another handle that shares nothing: it can be neither replaced nor removed.
  HANDLE held = CreateFileA(Path("vantor.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto result = store::SaveStoredPassword("new");
  CloseHandle(held);
  EXPECT_EQ(result, store::SaveResult::WriteFailed);
  EXPECT_EQ(ReadFile("vantor.dat"), before);
  EXPECT_EQ(FolderNames(), namesBefore);
  EXPECT_EQ(store::LoadStoredPassword(), "old");
}

TEST_F(StoreTest, SaveWithADirectoryInTheWayKeepsTheOldFileWhole) {
  ASSERT_EQ(store::SaveStoredPassword("old"), store::SaveResult::Saved);
  const auto before = ReadFile("vantor.dat");
  const auto namesBefore = FolderNames();
  ASSERT_EQ(namesBefore, std::set<std::string>{"vantor.dat"});

  // A directory where the new content is written first: the save fails before the move.
  ASSERT_TRUE(CreateDirectoryA(Path("vantor.dat.new").c_str(), nullptr));
  EXPECT_EQ(store::SaveStoredPassword("new"), store::SaveResult::WriteFailed);
  EXPECT_EQ(ReadFile("vantor.dat"), before);
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"vantor.dat", "vantor.dat.new"}));
  EXPECT_TRUE(GetFileAttributesA(Path("vantor.dat.new").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(StoreTest, EnsureCreatesAnEmptyFileAndNeverChangesOne) {
  store::EnsurePasswordFileExists();
  EXPECT_EQ(ReadFile("vantor.dat"), "");
  EXPECT_EQ(store::LoadStoredPassword(), "");

  const std::string content = Line("kept") + "\xFF\x01 tail without a line end";
  WriteFile("vantor.dat", content);
  store::EnsurePasswordFileExists();
  EXPECT_EQ(ReadFile("vantor.dat"), content);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.dat"});
}

// --- The scramble key file ---

constexpr char kOtherKey[] = "PtYgj?mUh&Bel31iEl^2hpChYgCf~rL1s@pN~xnyVm^ihA%?2O76";

bool IsKeyFileContent(const std::string& content) {
  if (content.size() != 54 || content.substr(52) != "\r\n") return false;
  for (std::size_t i = 0; i < 52; ++i) {
    if (content[i] < 32 || content[i] > 126) return false;
  }
  return true;
}

TEST_F(StoreTest, FirstStartMakesAKeyAndTheNextStartReadsIt) {
  const auto started = store::LoadOrCreateScrambleKey();
  ASSERT_TRUE(started.ok) << started.message;
  const auto content = ReadFile("vantor.key");
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(IsKeyFileContent(*content));
  EXPECT_EQ(store::ScrambleKey(), content->substr(0, 52));
  EXPECT_NE(store::ScrambleKey(), kTestKey);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.key"});

  store::SetScrambleKey(kTestKey);
  const auto again = store::LoadOrCreateScrambleKey();
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_EQ(store::ScrambleKey(), content->substr(0, 52));
  EXPECT_EQ(ReadFile("vantor.key"), content);
}

TEST_F(StoreTest, EmptyPasswordFileStillLetsANewKeyBeMade) {
  WriteFile("vantor.dat", "");
  const auto started = store::LoadOrCreateScrambleKey();
  ASSERT_TRUE(started.ok) << started.message;
  EXPECT_TRUE(IsKeyFileContent(ReadFile("vantor.key").value_or("")));
  EXPECT_EQ(ReadFile("vantor.dat"), "");
}

TEST_F(StoreTest, NoNewKeyWhileAPasswordWaitsForTheOldOne) {
  WriteFile("vantor.dat", Line("secret"));
  const auto started = store::LoadOrCreateScrambleKey();
  EXPECT_FALSE(started.ok);
  EXPECT_NE(started.message.find(Path("vantor.dat")), std::string::npos) << started.message;
  EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.dat"});
  EXPECT_EQ(ReadFile("vantor.dat"), Line("secret"));
}

TEST_F(StoreTest, BadKeyFileIsNamedButNeverShown) {
  std::string withDelete = kOtherKey;
  withDelete[30] = '\x7F';
  std::string withTab = kOtherKey;
  withTab[5] = '\t';
  const std::string bad[] = {std::string(kOtherKey).substr(0, 51),
                             std::string(kOtherKey).substr(0, 51) + "\r\n",
                             std::string(kOtherKey) + "x", withDelete + "\r\n", withTab};
  for (const auto& content : bad) {
    SCOPED_TRACE(content);
    WriteFile("vantor.key", content);
    store::SetScrambleKey(kTestKey);
    const auto started = store::LoadOrCreateScrambleKey();
    EXPECT_FALSE(started.ok);
    EXPECT_NE(started.message.find(Path("vantor.key")), std::string::npos) << started.message;
    // Neither the whole text nor a recognisable piece of it.
    for (std::size_t at = 0; at + 8 <= content.size(); at += 8) {
      EXPECT_EQ(started.message.find(content.substr(at, 8)), std::string::npos) << started.message;
    }
    EXPECT_EQ(ReadFile("vantor.key"), content);
    EXPECT_EQ(FolderNames(), std::set<std::string>{"vantor.key"});
  }
}

TEST_F(StoreTest, KeyNeverReachesTheSettingsOrThePasswordFile) {
  ASSERT_TRUE(store::LoadOrCreateScrambleKey().ok);
  const std::string key = store::ScrambleKey();
  store::EnsurePasswordFileExists();
  ASSERT_EQ(store::SaveStoredPassword("secret"), store::SaveResult::Saved);
  for (std::string_view name : {store::kStyle, store::kCursor, store::kCancel, store::kTaskLog,
                                store::kSysLock, store::kSetup}) {
    store::WriteSetting(name, 1);
  }
  EXPECT_EQ(store::LoadStoredPassword(), "secret");
  for (const char* file : {"vantor.ini", "vantor.dat"}) {
    SCOPED_TRACE(file);
    const auto content = ReadFile(file);
    ASSERT_TRUE(content.has_value());
    for (std::size_t at = 0; at + 8 <= key.size(); at += 4) {
      EXPECT_EQ(content->find(key.substr(at, 8)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace mv::testing
