// The scramble key file's check, and making a new key from a source of random bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/wipe.hpp"
#include "freed_blocks.hpp"
#include "store/key_format.hpp"

namespace mv::store {
namespace {

const std::string kKey = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool AllPrintable(const std::string& text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126) return false;
  }
  return true;
}

TEST(KeyFile, TakesFiftyTwoPrintableCharactersWithOrWithoutOneLineEnd) {
  const std::string edges = " ~" + kKey.substr(2);  // the lowest and highest printable codes
  for (const std::string& content : {kKey, kKey + "\r\n", kKey + "\n", edges, edges + "\r\n"}) {
    SCOPED_TRACE(content);
    const KeyFileCheck check = CheckKeyFile(content);
    EXPECT_EQ(check.problem, KeyFileProblem::None);
    EXPECT_EQ(check.key, content.substr(0, 52));
  }
  EXPECT_EQ(KeyFileContent(kKey), kKey + "\r\n");
  EXPECT_EQ(CheckKeyFile(KeyFileContent(kKey)).key, kKey);
}

TEST(KeyFile, RefusesEverythingElseWithoutHandingOutAKey) {
  struct Case {
    const char* name;
    std::string content;
    KeyFileProblem problem;
    std::size_t length;
  };
  std::string withUnitSeparator = kKey, withDelete = kKey, withHighByte = kKey;
  withUnitSeparator[10] = '\x1F';
  withDelete[51] = '\x7F';
  withHighByte[0] = '\xE9';
  const Case cases[] = {
      {"empty", "", KeyFileProblem::WrongLength, 0},
      {"line end only", "\r\n", KeyFileProblem::WrongLength, 0},
      {"51 characters", kKey.substr(1), KeyFileProblem::WrongLength, 51},
      {"51 characters and CR LF", kKey.substr(1) + "\r\n", KeyFileProblem::WrongLength, 51},
      {"53 characters", kKey + "x", KeyFileProblem::WrongLength, 53},
      {"code 31", withUnitSeparator, KeyFileProblem::NotPrintable, 52},
      {"code 127", withDelete + "\r\n", KeyFileProblem::NotPrintable, 52},
      {"code 233", withHighByte, KeyFileProblem::NotPrintable, 52},
      {"two line ends", kKey + "\r\n\r\n", KeyFileProblem::WrongLength, 54},
      {"CR alone", kKey + "\r", KeyFileProblem::WrongLength, 53},
      {"two lines of the key", kKey + "\r\n" + kKey + "\r\n", KeyFileProblem::WrongLength, 106},
      {"two lines of 52 in all", kKey.substr(0, 25) + "\n" + kKey.substr(0, 26),
       KeyFileProblem::NotPrintable, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFileCheck check = CheckKeyFile(c.content);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.length, c.length);
    EXPECT_TRUE(check.key.empty());
  }
}

// Hands out a fixed sequence of bytes, whatever the size of the requests.
class FakeRandom {
 public:
  explicit FakeRandom(std::vector<std::uint8_t> bytes, std::size_t calls = SIZE_MAX)
      : bytes_(std::move(bytes)), callsLeft_(calls) {}
  RandomBytes Source() {
    return [this](std::uint8_t* out, std::size_t count) {
      if (callsLeft_ == 0) return false;
      --callsLeft_;
      for (std::size_t i = 0; i < count; ++i) out[i] = bytes_[next_++ % bytes_.size()];
      return true;
    };
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t callsLeft_;
  std::size_t next_ = 0;
};

TEST(NewScrambleKey, ThrowsAwayBytesFrom190Up) {
  // 190 and up would give the first 66 codes a larger share than the rest.
  std::vector<std::uint8_t> bytes = {190, 0, 255, 189, 191, 94, 95, 96};
  for (int b = 8; b < 55; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  FakeRandom random(bytes);
  std::string expected = " ~~ !";
  for (int b = 8; b < 55; ++b) expected += static_cast<char>(32 + b);
  EXPECT_EQ(NewScrambleKey(random.Source()), expected);
}

TEST(NewScrambleKey, KeepsAskingUntilItHasFiftyTwo) {
  // Every other byte is thrown away, so one request of any size cannot fill the key.
  FakeRandom random({250, 7});
  EXPECT_EQ(NewScrambleKey(random.Source()), std::string(52, static_cast<char>(32 + 7)));
}

TEST(NewScrambleKey, IsFiftyTwoPrintableCharactersOfAnySource) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>((b * 167 + 13) % 256));
  FakeRandom random(all);
  const std::string key = NewScrambleKey(random.Source());
  EXPECT_EQ(key.size(), kScrambleKeyLength);
  EXPECT_TRUE(AllPrintable(key));
  EXPECT_EQ(CheckKeyFile(KeyFileContent(key)).problem, KeyFileProblem::None);
}

TEST(NewScrambleKey, NoCopyOfTheKeyIsLeftInFreedMemory) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>((b * 167 + 13) % 256));
  FakeRandom first(all), again(all);
  const std::string expected = NewScrambleKey(first.Source());
  ASSERT_EQ(expected.size(), kScrambleKeyLength);

  // Made, written out, read back and checked: every copy on the way is wiped or handed over.
  mv::testing::FreedBlockWatch watch(expected);
  std::string key = NewScrambleKey(again.Source());
  EXPECT_EQ(key, expected);
  std::string content = KeyFileContent(key);
  EXPECT_EQ(std::string_view(content).substr(0, kScrambleKeyLength), expected);
  EXPECT_TRUE(content.ends_with("\r\n"));
  KeyFileCheck check = CheckKeyFile(content);
  EXPECT_EQ(check.key, expected);
  base::Wipe(key);
  base::Wipe(content);
  base::Wipe(check.key);
  EXPECT_EQ(watch.Holding(), 0u);
}

TEST(NewScrambleKey, FailingSourceGivesNoKey) {
  FakeRandom never({1}, 0);
  EXPECT_EQ(NewScrambleKey(never.Source()), "");
  // A source that fails after part of a key gives no key either, not a short one.
  FakeRandom once({1, 200, 200, 200}, 1);
  EXPECT_EQ(NewScrambleKey(once.Source()), "");
}

TEST(NewScrambleKey, SourceOfOnlyUnusableBytesEndsWithNoKey) {
  FakeRandom stuck({200, 255});
  EXPECT_EQ(NewScrambleKey(stuck.Source()), "");
}

}  // namespace
}  // namespace mv::store
