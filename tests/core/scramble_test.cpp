// The additive byte scramble and its shifted key index.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/scramble.hpp"

namespace mv::store {
namespace {

const std::string kKey = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST(Scramble, KeyIndexIsShiftedByOne) {
  // Zero bytes scramble into the key bytes they meet: text byte 1 meets key byte 2, byte 51 key
  // byte 52, byte 52 key byte 1, byte 53 key byte 2 again.
  const std::string scrambled = *Scramble(std::string(105, '\0'), kKey);
  const std::string rotated = kKey.substr(1) + kKey[0];
  EXPECT_EQ(scrambled, rotated + rotated + kKey[1]);
  EXPECT_EQ(scrambled[0], 'b');
  EXPECT_EQ(scrambled[50], 'Z');
  EXPECT_EQ(scrambled[51], 'a');
  EXPECT_EQ(scrambled[52], 'b');
}

TEST(Scramble, ShortKeysWrapTheSameWay) {
  EXPECT_EQ(Scramble(std::string(4, '\0'), "x"), "xxxx");
  EXPECT_EQ(Scramble(std::string(7, '\0'), "ABC"), "BCABCAB");
}

TEST(Scramble, AddsAndSubtractsModulo256) {
  // 200 + 'b' (98) = 298 -> 42; 5 - 'F' (70) = -65 -> 191.
  EXPECT_EQ(Scramble("\xC8", "xb"), "\x2A");
  EXPECT_EQ(Unscramble("\x05", "xF"), "\xBF");
  EXPECT_EQ(Unscramble("\x2A", "xb"), "\xC8");
}

TEST(Scramble, EveryByteValueComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& key : {kKey, std::string("~"), std::string(" ~\x7F\x80\xFF")}) {
    SCOPED_TRACE(key);
    const std::string scrambled = *Scramble(all, key);
    ASSERT_EQ(scrambled.size(), all.size());
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(Unscramble(scrambled, key), all);
    EXPECT_EQ(Scramble(*Unscramble(all, key), key), all);
  }
}

TEST(Scramble, EmptyTextGivesEmptyText) {
  EXPECT_EQ(Scramble("", kKey), "");
  EXPECT_EQ(Unscramble("", kKey), "");
}

TEST(Scramble, EmptyKeyIsRefusedWhateverTheText) {
  for (const std::string& text : {std::string(), std::string("a"), std::string(300, 'x')}) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(Scramble(text, ""), std::nullopt);
    EXPECT_EQ(Unscramble(text, ""), std::nullopt);
  }
}

}  // namespace
}  // namespace mv::store
