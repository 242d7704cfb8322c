// Twips and pixels, both ways, at the display factors of 96, 110 and 192 dots per inch: every
// window, control and pointer position goes through these two roundings.
#include <gtest/gtest.h>

#include <cstdint>

#include "ui/units.hpp"

namespace mv::testing {
namespace {

struct TwipsCase {
  int pixels;
  double twipsPerPixel;
  std::int32_t twips;
};

TEST(TwipsFromPixels, RoundHalvesToEven) {
  const TwipsCase cases[] = {
      // 96 dots per inch: whole twips, nothing to round.
      {512, 15.0, 7680},
      {0, 15.0, 0},
      {-3, 15.0, -45},
      // 192 dots per inch: 7.5, 22.5, 37.5 and 52.5 twips, each half going to the even side.
      {1, 7.5, 8},
      {3, 7.5, 22},
      {5, 7.5, 38},
      {7, 7.5, 52},
      {-1, 7.5, -8},
      {-3, 7.5, -22},
      // 110 dots per inch: 130.9 twips.
      {10, 1440.0 / 110, 131},
  };

  for (const TwipsCase& c : cases) {
    EXPECT_EQ(ui::TwipsFromPixels(c.pixels, c.twipsPerPixel), c.twips)
        << c.pixels << " pixels at " << c.twipsPerPixel;
  }
}

struct PixelsCase {
  double twips;
  double twipsPerPixel;
  int pixels;
};

TEST(PixelsFromTwips, RoundHalvesToEven) {
  const PixelsCase cases[] = {
      // 96 dots per inch: the settings dialog's width, and 7.5 and 22.5 pixels.
      {4935, 15.0, 329},
      {112.5, 15.0, 8},
      {337.5, 15.0, 22},
      {-112.5, 15.0, -8},
      {0, 15.0, 0},
      // 192 dots per inch: twice the pixels.
      {1815, 7.5, 242},
      // 110 dots per inch: 166.1 pixels.
      {2175, 1440.0 / 110, 166},
  };

  for (const PixelsCase& c : cases) {
    EXPECT_EQ(ui::PixelsFromTwips(c.twips, c.twipsPerPixel), c.pixels)
        << c.twips << " twips at " << c.twipsPerPixel;
  }
}

}  // namespace
}  // namespace mv::testing
