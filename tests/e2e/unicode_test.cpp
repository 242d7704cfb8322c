// Text beyond the system's code page (Windows-1252 here), as a user meets it: passwords of any
// alphabet typed on the keyboard into the settings dialog and at the lock, the bytes they are
// stored as, a password file of the code-page days, and folders named in other scripts.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "driver.hpp"
#include "settings_session.hpp"

namespace mv::e2e {
namespace {

// U+0001, which the program puts in front of a password whose scrambled form would hold a line
// end.
const std::string kMark = "\x01";

std::string Marked(const std::string& password, int marks) {
  std::string line;
  for (int i = 0; i < marks; ++i) line += kMark;
  return line + password;
}

// Whether a password file holds a line end before its last.
bool SplitsIntoLines(const std::string& file) {
  return file.substr(0, file.size() - 2).find_first_of("\r\n") != std::string::npos;
}

// The runs type every key on the X server's keyboard, as a user's keys come.
class KeyboardSession : public SettingsSession {
 protected:
  KeyboardSession() { onKeyboard_ = true; }
  explicit KeyboardSession(std::string_view folderSuffix) : SettingsSession(folderSuffix) {
    onKeyboard_ = true;
  }

  // Types the password into the Security page's box and clicks OK; waits for the lock.
  void SetPasswordAndLock(const std::string& password) {
    ASSERT_NO_FATAL_FAILURE(SelectPage(1));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(general_); }, 10s)) << "no Security page";
    Click(PasswordBox());
    ASSERT_TRUE(TypeOnKeyboard(dialog_, password));
    // Every key in the box (a surrogate pair is two) before the click, which could overtake them.
    const auto units = static_cast<DWORD_PTR>(base::Wide(password).size());
    ASSERT_TRUE(WaitUntil([&] { return TypedLength(PasswordBox()) == units; }, 5s))
        << TypedLength(PasswordBox()).value_or(0) << " characters in the box, not " << units;
    Click("OK");
    ASSERT_NO_FATAL_FAILURE(WaitForLock());
  }
};

// ---- passwords of any alphabet

struct PasswordCase {
  const char* name;
  std::string password;
  // Texts of the same length, refused in turn before the password unlocks.
  std::vector<std::string> lookAlikes;
  // The U+0001 marks its stored line takes: the fewest that keep its scrambled form one line.
  int marks = 0;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordOfAnyAlphabet : public KeyboardSession,
                              public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordOfAnyAlphabet, IsStoredAsUtf8AndOnlyItUnlocks) {
  const PasswordCase& row = GetParam();
  const std::string stored = PasswordFileFor(Marked(row.password, row.marks));
  ASSERT_FALSE(SplitsIntoLines(stored)) << "the row's marks are too few";
  if (row.marks > 0) {
    ASSERT_TRUE(SplitsIntoLines(PasswordFileFor(Marked(row.password, row.marks - 1))))
        << "the row's marks are more than needed";
  }

  ASSERT_NO_FATAL_FAILURE(StartDialog({.settings = kQuietLock, .keyFile = kKeyFile}));
  ASSERT_NO_FATAL_FAILURE(SetPasswordAndLock(row.password));
  // Every character kept: the UTF-8 bytes under the scramble, not the code page's "?".
  EXPECT_EQ(folder_.Folder().Read("vantor.dat"), stored);

  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  for (const std::string& lookAlike : row.lookAlikes)
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, lookAlike));
  EXPECT_TRUE(IsShown(lock_));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, row.password));
}

// Each look-alike is what the code page makes of the password where it can ("?" for a letter it
// lacks, the nearest Latin letter for an accent it lacks), or one letter off.
INSTANTIATE_TEST_SUITE_P(
    Alphabets, PasswordOfAnyAlphabet,
    ::testing::Values(PasswordCase{"Cyrillic", "абвгде", {"абвгдж", "??????"}},
                      PasswordCase{"Greek", "αβγδεζ", {"αβγδεη"}},
                      PasswordCase{"Chinese", "中文密碼", {"中文密码"}, 1},
                      PasswordCase{"Emoji", "🔒🔑🐈", {"🔒🔑🐕"}},
                      PasswordCase{"AccentsOfTheCodePage", "déjà vu", {"dèjà vu"}},
                      PasswordCase{"AccentsBeyondTheCodePage", "Győr-Łódź", {"Gyor-Lódz"}},
                      PasswordCase{"MixedScripts", "Зоя李🔒é", {"Зоя李🔒e"}, 1},
                      // Cyrillic "а" and "о" among Latin letters, which look the same.
                      PasswordCase{"CyrillicAmongLatin", "pаsswоrd", {"password"}},
                      PasswordCase{"QuestionMarks", "??????", {"абвгде"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a password file of the code-page days

struct OldFileCase {
  const char* name;
  std::string storedBytes;  // the password as the code page's bytes
  std::string password;
  std::string lookAlike;
};

void PrintTo(const OldFileCase& c, std::ostream* os) { *os << c.name; }

class OldPasswordFile : public KeyboardSession,
                        public ::testing::WithParamInterface<OldFileCase> {};

TEST_P(OldPasswordFile, ReadsInTheCodePageAndUnlocks) {
  ASSERT_NO_FATAL_FAILURE(StartLocked(kQuietLock, PasswordFileFor(GetParam().storedBytes)));
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, GetParam().lookAlike));
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, GetParam().password));
}

// 0x80 is the euro sign in Windows-1252 but a control character in Latin-1.
INSTANTIATE_TEST_SUITE_P(Windows1252, OldPasswordFile,
                         ::testing::Values(OldFileCase{"Umlaut", "M\xFCller", "Müller", "Muller"},
                                           OldFileCase{"Euro", "\x80uro", "€uro", "Euro"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- folders named beyond the code page

// Cyrillic, Chinese and an emoji (a surrogate pair): none of them in Windows-1252.
const std::string kFolderEnding = "-Зоя李🔒";

// The program folder and the current directory both end with that name.
class UnicodeFolders : public KeyboardSession {
 protected:
  UnicodeFolders() : KeyboardSession(kFolderEnding) {}
};

TEST_F(UnicodeFolders, EveryStepFromTheFirstStartOnWorks) {
  const std::string password = "Зоя李🔒";
  ASSERT_NO_FATAL_FAILURE(StartDialog());
  ASSERT_TRUE(WaitUntil([&] { return folder_.KeyFile().has_value(); }, 5s)) << "no key file";
  EXPECT_TRUE(IsKeyLine(*folder_.KeyFile())) << ::testing::PrintToString(*folder_.KeyFile());
  ASSERT_NO_FATAL_FAILURE(SetPasswordAndLock(password));

  // The guardians, started from the folder, bring a killed lock back in both folders: the lock
  // that comes back reads the key and the password, and logs into the current directory.
  ASSERT_TRUE(WaitUntil([&] { return ProcessesIn(folder_.Folder()).size() == 3; }, kStartTimeout))
      << "no guardians beside the lock";
  program_->Kill();
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "no lock came back after a kill";
  HWND login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(login, "Зоя李🔓"));
  EXPECT_EQ(folder_.CurrentDir().List(), std::vector<std::string>{"incorrect.txt"});
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, password));

  // The next start reads the settings the dialog wrote: it locks at once. The failures logged so
  // far were the last lock's, not this one's.
  failuresBeforeLock_ = FailedAttempts().size();
  Start();
  ASSERT_TRUE(FollowLock(kStartTimeout)) << "the next start did not lock";
  login = OpenDialog();
  ASSERT_NE(login, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectUnlocks(login, password));
}

TEST_F(UnicodeFolders, AMessageNamesTheKeyFileAsItIs) {
  folder_.WriteKeyFile(kTestKey.substr(1) + "\r\n");
  Program& program = Start();
  HWND box = program.WaitForWindow(Visible(kMessageBox));
  ASSERT_NE(box, nullptr) << "no message";
  const std::string path = folder_.Folder().File("vantor.key");
  EXPECT_NE(ChildTexts(box).find("\"" + path + "\""), std::string::npos)
      << ChildTexts(box) << "\ndoes not name " << path;
  ASSERT_TRUE(PressKey(box, VK_RETURN));
  const std::optional<DWORD> code = program.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after the message";
  EXPECT_NE(*code, 0u);
}

}  // namespace
}  // namespace mv::e2e
