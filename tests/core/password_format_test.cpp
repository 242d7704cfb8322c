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

TEST(PasswordFile, RefusesAPasswordWhoseScrambledFormHoldsALineEnd) {
  // Under this key byte 1 meets 'b' (98) and byte 52 meets 'a' (97).
  const std::string refused[] = {
      "\xAB",                         // 171 + 98 = 269 -> 13
      "\xA8",                         // 168 + 98 = 266 -> 10
      "ok\xA9",                       // byte 3 meets 'd' (100): 169 + 100 -> 13
      std::string(51, 'x') + "\xAC",  // byte 52: 172 + 97 -> 13
  };
  for (const auto& password : refused) {
    EXPECT_EQ(PasswordFileContent(password, kKey), std::nullopt);
  }
  // A byte of 128 and up is stored when it stays clear of the line ends.
  EXPECT_EQ(PasswordFromFileContent(*PasswordFileContent("\xAA\xFF", kKey), kKey), "\xAA\xFF");
}

TEST(PasswordFile, NoCopyOfTheScrambledLineIsLeftInFreedMemory) {
  // Long enough to live on the heap; the second is refused (its first byte meets 'b': 13).
  const std::string passwords[] = {"a password long enough to live on the heap",
                                   "\xAB and a tail long enough to live on the heap"};
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    const std::string scrambled = *Scramble(password, kKey);
    mv::testing::FreedBlockWatch watch(scrambled);
    std::optional<std::string> content = PasswordFileContent(password, kKey);
    if (content) {
      EXPECT_EQ(PasswordFromFileContent(*content, kKey), password);
      base::Wipe(*content);
    }
    EXPECT_EQ(watch.Holding(), 0u);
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

}  // namespace
}  // namespace mv::store
