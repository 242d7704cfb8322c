#include <gtest/gtest.h>

#include "store/scramble.hpp"

namespace mv::store {
namespace {

TEST(Unscramble, WrapsBelowZero) {
  // c = 5 with key byte 70 gives 191; text byte 1 meets key byte 2.
  EXPECT_EQ(Unscramble("\x05", "xF"), "\xBF");
}

}  // namespace
}  // namespace mv::store
