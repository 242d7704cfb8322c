// Text outside the system's code page: a program folder and a current directory under any name,
// a password file of any alphabet (and one of the ANSI days), a settings file in UTF-16, logs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/flow.hpp"
#include "base/utf8.hpp"
#include "picture_files.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "store/scramble.hpp"
#include "store/scramble_key.hpp"
#include "store/settings.hpp"
#include "win_fixture.hpp"
#include "winapi/log_file.hpp"

namespace mv::testing {
namespace {

// Cyrillic, Chinese and an emoji (a surrogate pair): none of them in Windows-1252.
const std::string kName = "\u0417\u043E\u044F \u674E \U0001F512";

std::wstring W(const std::string& text) { return base::Wide(text); }

bool WriteWide(const std::string& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

std::optional<std::string> ReadWide(const std::string& path) {
  const HANDLE file = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// A folder of that name inside another, removed with what it holds.
class NamedFolder {
 public:
  NamedFolder(const std::string& parent, const std::string& name) : path_(parent + "\\" + name) {
    created_ = CreateDirectoryW(W(path_).c_str(), nullptr) != 0;
  }
  ~NamedFolder() {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(W(path_ + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") DeleteFileW((W(path_) + L"\\" + name).c_str());
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    RemoveDirectoryW(W(path_).c_str());
  }
  NamedFolder(const NamedFolder&) = delete;
  NamedFolder& operator=(const NamedFolder&) = delete;

  bool Created() const { return created_; }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
  bool created_ = false;
};

// The program folder and the current directory both under the name.
class UnicodeTest : public WinTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programFolder_.Created());
    ASSERT_TRUE(currentFolder_.Created());
    ASSERT_TRUE(SetCurrentDirectoryW(W(currentFolder_.Path()).c_str()));
  }
  void TearDown() override { SetCurrentDirectoryW(W(currentDir_).c_str()); }

  static std::string StoredLine(const std::string& password) {
    return *store::Scramble(password, kTestKey) + "\r\n";
  }

  NamedFolder programFolder_{folder_, kName};
  NamedFolder currentFolder_{currentDir_, kName + " cwd"};
  store::ScopedProgramFolder inFolder_{programFolder_.Path()};
};

TEST_F(UnicodeTest, TheProgramFolderWorksUnderANameOutsideTheCodePage) {
  store::SetScrambleKey("");
  const store::KeyStartup started = store::LoadOrCreateScrambleKey();
  ASSERT_TRUE(started.ok) << started.message;
  EXPECT_EQ(ReadWide(programFolder_.File("vantor.key")).value_or("").size(), 54u);

  // The test's own key from here: under some random keys a password of this alphabet has no
  // storable scrambled form, which is not what this test is about.
  store::SetScrambleKey(kTestKey);
  const std::string password = "\u043F\u0430\u0440\u043E\u043B\u044C";
  ASSERT_EQ(store::SaveStoredPassword(password), store::SaveResult::Saved);
  EXPECT_EQ(store::LoadStoredPassword(), password);

  store::WriteSetting(store::kStyle, 3);
  EXPECT_EQ(store::ReadSetting(store::kStyle), "3");
  EXPECT_TRUE(ReadWide(programFolder_.File("vantor.ini")).has_value());
}

TEST_F(UnicodeTest, AMessageThatNamesAPathShowsItAsItIs) {
  ASSERT_TRUE(WriteWide(programFolder_.File("vantor.key"), "too short\r\n"));
  const store::KeyStartup started = store::LoadOrCreateScrambleKey();
  EXPECT_FALSE(started.ok);
  EXPECT_NE(started.message.find(programFolder_.File("vantor.key")), std::string::npos)
      << started.message;
}

TEST_F(UnicodeTest, APasswordIsStoredAsUtf8AndASCIIAsItAlwaysWas) {
  ASSERT_EQ(store::SaveStoredPassword("hunter2"), store::SaveResult::Saved);
  EXPECT_EQ(ReadWide(programFolder_.File("vantor.dat")), StoredLine("hunter2"));
  const std::string greek = "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2";
  ASSERT_EQ(store::SaveStoredPassword(greek), store::SaveResult::Saved);
  const std::string file = ReadWide(programFolder_.File("vantor.dat")).value_or("");
  // The UTF-8 bytes under the scramble, with U+0001 marks in front where they were needed.
  std::optional<std::string> unscrambled =
      store::Unscramble(file.substr(0, file.size() - 2), kTestKey);
  ASSERT_TRUE(unscrambled.has_value());
  std::string plain = *unscrambled;
  while (plain.starts_with("\x01")) plain.erase(0, 1);
  EXPECT_EQ(plain, greek);
  EXPECT_TRUE(file.ends_with("\r\n"));
}

TEST_F(UnicodeTest, AFileOfTheAnsiDaysReadsInTheSystemCodePage) {
  // "Müller" and "€uro" as the ANSI program stored them in Windows-1252, the code page here.
  ASSERT_TRUE(WriteWide(programFolder_.File("vantor.dat"), StoredLine("M\xFCller")));
  EXPECT_EQ(store::LoadStoredPassword(), "M\u00FCller");
  ASSERT_TRUE(WriteWide(programFolder_.File("vantor.dat"), StoredLine("\x80uro")));
  EXPECT_EQ(store::LoadStoredPassword(), "\u20ACuro");
  // The ANSI program's "?" for what it could not hold stays "?": it never matches the letters.
  ASSERT_TRUE(WriteWide(programFolder_.File("vantor.dat"), StoredLine("??????")));
  EXPECT_EQ(store::LoadStoredPassword(), "??????");
}

TEST_F(UnicodeTest, TheFailureLogGoesToACurrentDirectoryOutsideTheCodePage) {
  FixClock(2026, 12, 22, 13, 5, 9);
  ASSERT_TRUE(winapi::LogFailedAttempt(winapi::LocalNow()));
  EXPECT_EQ(ReadWide(currentFolder_.File("incorrect.txt")), "12/22/2026 1:05:09 PM\r\n");
}

// The settings file in UTF-16 with a byte-order mark holds a tile's name outside the code page,
// and keeps it, and its encoding, when the program writes a setting into it.
TEST_F(UnicodeTest, AUtf16SettingsFileHoldsATileNameOfAnyAlphabet) {
  const std::string tile = "\u77F3 \u043F\u043B\u0438\u0442\u043A\u0430.png";
  ASSERT_TRUE(WriteWide(programFolder_.File(tile),
                        pictures::PngFile(5, 3, [](int, int) { return RGB(10, 20, 30); })));
  const std::wstring text = L"[Murkveil]\r\nTile=" + W(tile) + L"\r\nStyle=4\r\n";
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  ASSERT_TRUE(WriteWide(programFolder_.File("vantor.ini"), bytes));
  EXPECT_EQ(store::ReadSetting(store::kTile), tile);

  store::WriteSetting(store::kCursor, 1);
  EXPECT_EQ(store::ReadSetting(store::kTile), tile);
  EXPECT_TRUE(ReadWide(programFolder_.File("vantor.ini")).value_or("").starts_with("\xFF\xFE"));

  app::LockScreen().Show();
  Pump();
  EXPECT_EQ(app::LockScreen().Styles().Tiles().Picture().Width(), 5);
  EXPECT_EQ(app::LockScreen().Styles().Tiles().Picture().Height(), 3);
}

}  // namespace
}  // namespace mv::testing
