// Rounding half to even, and into 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "base/rounding.hpp"

namespace mv::base {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {100.5, 100},
      {101.5, 102},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999, 2},
      {2.5001, 3},
      {-2.5001, -3},
      {7, 7},
      {-7, -7},
      {0.49999999999999994, 0},
      {-0.49999999999999994, 0},
      {4503599627370495.5, 4503599627370496.0},  // 2^52 - 0.5
      {4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& [value, rounded] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(RoundHalfEven(value), rounded);
  }
}

TEST(RoundHalfEven, IntoThirtyTwoBitsSticksAtTheEnds) {
  // Pixel and twip conversions and the vortex take any double; none may overflow the cast.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::int32_t> cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {2147483646.5, 2147483646},
      {2147483647.5, INT32_MAX},
      {-2147483648.5, INT32_MIN},
      {1e300, INT32_MAX},
      {-1e300, INT32_MIN},
      {kInf, INT32_MAX},
      {-kInf, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [value, rounded] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(RoundToInt32(value), rounded);
  }
}

}  // namespace
}  // namespace mv::base
