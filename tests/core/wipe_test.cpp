// Wiping secrets: no block of memory goes back still holding a piece of one.
#include <gtest/gtest.h>

#include <string>

#include "base/wipe.hpp"
#include "freed_blocks.hpp"

namespace mv::base {
namespace {

using mv::testing::FreedBlockWatch;

const std::string kSecret = "correct horse battery staple, and then some more";

TEST(FreedBlockWatch, SeesASecretFreedUnwipedAndNotOneWiped) {
  {
    FreedBlockWatch watch(kSecret);
    { const std::string copy = kSecret; }
    EXPECT_EQ(watch.Freed(), 1u);
    EXPECT_EQ(watch.Holding(), 1u);
  }
  {
    FreedBlockWatch watch(kSecret);
    { std::string tail = kSecret.substr(20); }  // a piece is enough
    EXPECT_EQ(watch.Holding(), 1u);
  }
  {
    FreedBlockWatch watch(kSecret);
    {
      std::string copy = kSecret;
      Wipe(copy);
      EXPECT_TRUE(copy.empty());
    }
    EXPECT_EQ(watch.Freed(), 1u);
    EXPECT_EQ(watch.Holding(), 0u);
  }
}

TEST(Wipe, ReachesThePartOfTheBlockPastAShorterText) {
  FreedBlockWatch watch(kSecret);
  {
    std::string text = kSecret;
    text.resize(3);  // the block keeps its size and the rest of the secret
    Wipe(text);
  }
  EXPECT_EQ(watch.Freed(), 1u);
  EXPECT_EQ(watch.Holding(), 0u);
}

TEST(ResizeWiped, GrowingLeavesNoCopyInTheBlocksLeftBehind) {
  {
    // What it guards against: text that grows by appending leaves each old block as it was.
    FreedBlockWatch watch(kSecret);
    std::string grown;
    for (char c : kSecret) grown += c;
    Wipe(grown);
    EXPECT_GT(watch.Holding(), 0u);
  }
  FreedBlockWatch watch(kSecret);
  std::string grown;
  for (char c : kSecret) {
    ResizeWiped(grown, grown.size() + 1);
    grown.back() = c;
  }
  EXPECT_EQ(grown, kSecret);
  Wipe(grown);
  EXPECT_GT(watch.Freed(), 0u);  // it did move to larger blocks
  EXPECT_EQ(watch.Holding(), 0u);
}

TEST(ResizeWiped, KeepsTheBytesAndZeroesTheNewOnes) {
  std::string text = "abc";
  ResizeWiped(text, 100);
  EXPECT_EQ(text, "abc" + std::string(97, '\0'));
  ResizeWiped(text, 2);
  EXPECT_EQ(text, "ab");
}

}  // namespace
}  // namespace mv::base
