#include <gtest/gtest.h>

#include "store/number.hpp"

namespace mv::store {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(100.5), 100);
  EXPECT_EQ(RoundHalfEven(101.5), 102);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
}

}  // namespace
}  // namespace mv::store
