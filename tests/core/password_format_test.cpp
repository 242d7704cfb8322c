// The password file's bytes: writing one scrambled line, reading the last line back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/wipe.hpp"
#include "freed_blocks.hpp"
#include "store/password_format.hpp"
#include "store/scramble.hpp"

namespace mv::store {
namespace {

const std::string kKey = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string Line(const std::string& password) { return *Scramble(password, kKey); }

TEST(PasswordFile, EmptyPasswordIsTheLineEndAlone) {
  EXPECT_EQ(PasswordFileContent("", kKey), "\r\n");
  EXPECT_EQ(PasswordFromFileContent("\r\n", kKey), "");
}

TEST(PasswordFile, FileOfZeroBytesIsTheEmptyPassword) {
  EXPECT_EQ(PasswordFromFileContent("", kKey), "");
}

TEST(PasswordFile, WritesOneScrambledLine) {
  // 's' + 'b', 'e' + 'c', 'c' + 'd' under the shifted key index.
  EXPECT_EQ(PasswordFileContent("sec", kKey), "\xD5\xC8\xC7\r\n");
  EXPECT_EQ(PasswordFromFileContent("\xD5\xC8\xC7\r\n", kKey), "sec");
  EXPECT_EQ(PasswordFromFileContent("\xD5\xC8\xC7", kKey), "sec");  // no line end on the last line
}

TEST(PasswordFile, LastLineWinsAndEachLineStartsTheKeyAgain) {
  const std::string first = Line("first"), second = Line("second"), third = Line("third");
  EXPECT_EQ(PasswordFromFileContent(first + "\r\n" + second + "\r\n", kKey), "second");
  EXPECT_EQ(PasswordFromFileContent(first + "\r\n" + second + "\r\n" + third, kKey), "third");
  EXPECT_EQ(PasswordFromFileContent(
                *PasswordFileContent("a", kKey) + *PasswordFileContent("b", kKey), kKey),
            "b");
}

TEST(PasswordFile, LastEmptyLineGivesTheEmptyPassword) {
  const std::string first = Line("first");
  EXPECT_EQ(PasswordFromFileContent(first + "\r\n\r\n", kKey), "");
  EXPECT_EQ(PasswordFromFileContent(first + "\r\n\n", kKey), "");
  EXPECT_EQ(PasswordFromFileContent(first + "\r\r\n", kKey), "");
  EXPECT_EQ(PasswordFromFileContent(first + "\n\r", kKey), "");
}

TEST(PasswordFile, CrCrLfAndLoneLfEachEndALine) {
  const std::string first = Line("first"), second = Line("second");
  for (const std::string end : {"\r", "\r\n", "\n"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    EXPECT_EQ(PasswordFromFileContent(first + end + second, kKey), "second");
    EXPECT_EQ(PasswordFromFileContent(first + end + second + end, kKey), "second");
  }
}

// Reads a file's content back as the stored password's text.
StoredPassword Read(const std::string& content, const std::string& key = kKey) {
  return PasswordFromLine(*PasswordFromFileContent(content, key));
}

TEST(PasswordFile, OtherTextIsStoredAsUtf8UnderTheScramble) {
  const std::string passwords[] = {
      "M\xC3\xBCller",                                     // Windows-1252 holds it
      "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5",  // Cyrillic
      "\xE6\x9D\x8E\xF0\x9F\x94\x92 ?",                    // Chinese, an emoji, ASCII
  };
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    EXPECT_EQ(PasswordFileContent(password, kKey), Line(password) + "\r\n");
    const StoredPassword stored = Read(Line(password) + "\r\n");
    EXPECT_FALSE(stored.inSystemCodePage);
    EXPECT_EQ(stored.text, password);
  }
}

TEST(PasswordFile, MarksMoveAPasswordAlongTheKeyUntilNoScrambledByteEndsALine) {
  // U+042A is D0 AA: byte 2 meets 'c' (99), and 170 + 99 = 269 is a CR. One U+0001 in front
  // moves it to byte 3, which meets 'd': 170 + 100 = 14.
  const std::string hard = "\xD0\xAA";
  const std::string marked = "\x01" + hard;
  EXPECT_EQ(PasswordFileContent(hard, kKey), Line(marked) + "\r\n");
  EXPECT_EQ(Read(Line(marked) + "\r\n").text, hard);
  // The reader takes off every mark in front, however many the writer needed, and the U+FEFF
  // marks of earlier files too.
  EXPECT_EQ(Read(Line("\x01\x01" + hard)).text, hard);
  EXPECT_EQ(Read(Line("\xEF\xBB\xBF\xEF\xBB\xBF" + hard)).text, hard);
  EXPECT_EQ(Read(Line("\xEF\xBB\xBF\x01" + hard)).text, hard);
  // Under a key of one letter every byte meets the same code: 'Z' (90) makes a CR of 0xB3, which
  // stays where it is whatever the marks do, so the password is refused.
  EXPECT_EQ(PasswordFileContent("\xD0\xB3", std::string(52, 'Z')), std::nullopt);
}

// Under this key "пароль" meets a line end where it stands (D0 + '=' is a CR), and U+FEFF marks
// in front met one of their own wherever they moved it (BF + 'N' is a CR): no number of them
// stored it. One U+0001 does.
TEST(PasswordFile, TheMarksMakeNoLineEndOfTheirOwn) {
  const std::string key = "a=aaaaNaaaaaaa9" + std::string(37, 'a');
  const std::string password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
  const std::optional<std::string> content = PasswordFileContent(password, key);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(*content, *Scramble("\x01" + password, key) + "\r\n");
  const std::optional<std::string> line = PasswordFromFileContent(*content, key);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(PasswordFromLine(*line).text, password);
}

TEST(PasswordFile, RefusesWhatWouldNotReadBackAsTyped) {
  const std::string refused[] = {
      "\xAB",  // not UTF-8 (the system's code page is never written)
      "M\xFCller",
      "\xED\xA0\x80",  // a lone surrogate
      "\xEF\xBB\xBF"
      "abc",       // U+FEFF in front would be taken for a mark
      "\x01"
      "abc",  // and so would U+0001
  };
  for (const auto& password : refused) {
    SCOPED_TRACE(password);
    EXPECT_EQ(PasswordFileContent(password, kKey), std::nullopt);
  }
}

TEST(PasswordFile, ALineThatIsNotUtf8WasWrittenInTheSystemCodePage) {
  // "M\xFCller" as a file of the program's ANSI days holds it: the bytes go to the caller as
  // they are, marked for conversion; a mark-like start is left alone there.
  for (const std::string line : {"M\xFCller", "\xEF\xBB\xBF\xFC"}) {
    const StoredPassword stored = Read(Line(line) + "\r\n");
    EXPECT_TRUE(stored.inSystemCodePage);
    EXPECT_EQ(stored.text, line);
  }
}

TEST(PasswordFile, NoCopyOfTheScrambledLineIsLeftInFreedMemory) {
  // Long enough to live on the heap; the second needs a mark (its byte 2 makes a CR).
  const std::string passwords[] = {"a password long enough to live on the heap",
                                   "\xD0\xAA and a tail long enough to live on the heap"};
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    for (const std::string& secret : {password, *Scramble(password, kKey)}) {
      mv::testing::FreedBlockWatch watch(secret);
      bool readBack = false;
      {
        std::optional<std::string> content = PasswordFileContent(password, kKey);
        ASSERT_TRUE(content.has_value());
        std::optional<std::string> line = PasswordFromFileContent(*content, kKey);
        StoredPassword stored = PasswordFromLine(std::move(*line));
        readBack = stored.text == password;
        base::Wipe(stored.text);
        base::Wipe(*content);
      }
      EXPECT_TRUE(readBack);
      EXPECT_EQ(watch.Holding(), 0u);
    }
  }
}

TEST(PasswordFile, EmptyKeyWritesNothingAndReadsNoPassword) {
  EXPECT_EQ(PasswordFileContent("", ""), std::nullopt);
  EXPECT_EQ(PasswordFileContent("secret", ""), std::nullopt);
  // Not even a file without a line passes for the empty password.
  EXPECT_EQ(PasswordFromFileContent("", ""), std::nullopt);
  EXPECT_EQ(PasswordFromFileContent("\xD5\xC8\xC7\r\n", ""), std::nullopt);
}

TEST(PasswordFile, PrintablePasswordsScrambleInto64To252AndReadBack) {
  // A key that holds the lowest and the highest printable codes reaches both ends of the range.
  const std::string key = "~ ~" + std::string(49, 'M');
  std::string printable;
  for (int c = 32; c <= 126; ++c) printable += static_cast<char>(c);
  int lowest = 255, highest = 0;
  // Every printable character at every key position.
  for (std::size_t shift = 0; shift < key.size(); ++shift) {
    const std::string password = std::string(shift, 'M') + printable;
    const auto content = PasswordFileContent(password, key);
    ASSERT_TRUE(content.has_value());
    ASSERT_EQ(content->size(), password.size() + 2);
    for (std::size_t i = 0; i + 2 < content->size(); ++i) {
      const int code = static_cast<unsigned char>((*content)[i]);
      lowest = std::min(lowest, code);
      highest = std::max(highest, code);
    }
    EXPECT_EQ(PasswordFromFileContent(*content, key), password);
  }
  EXPECT_EQ(lowest, 64);
  EXPECT_EQ(highest, 252);
}

// What a password read back under a key that did not write it looks like, against what a
// keyboard types in any alphabet.
TEST(PasswordFile, ControlCharactersAndBrokenTextAreNotTypeable) {
  for (const char* typed : {"", "owner's", "M\xC3\xBCller", "\xE6\x9D\x8E \xF0\x9F\x94\x91",
                            "\xEF\xBF\xBD", "~ \xC2\xA0"}) {
    EXPECT_FALSE(HasUntypeableCharacters(typed)) << typed;
  }
  for (const char* garbled : {"a\x01", "\x7F", "tab\there", "line\r", "\xC2\x85", "\xC2\x9F",
                              "\xFF\xFE", "\xED\xA0\x80"}) {
    EXPECT_TRUE(HasUntypeableCharacters(garbled)) << ::testing::PrintToString(garbled);
  }
  EXPECT_TRUE(HasUntypeableCharacters(std::string("nul\0", 4)));
}

}  // namespace
}  // namespace mv::store
