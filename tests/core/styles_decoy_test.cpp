// The decoy picture's file name by display resolution.
#include <gtest/gtest.h>

#include <string>

#include "styles/decoy_math.hpp"

namespace mv::styles {
namespace {

struct DecoyCase {
  int width;
  int height;
  std::string name;
};

TEST(DecoyPictureName, PiecesAreChosenIndependently) {
  const DecoyCase cases[] = {
      // The sixteen combinations of the known sizes.
      {1280, 1024, "1280X1024.BMP"}, {1280, 768, "1280X768.BMP"},
      {1280, 600, "1280X600.BMP"},   {1280, 480, "1280X480.BMP"},
      {1024, 1024, "1024X1024.BMP"}, {1024, 768, "1024X768.BMP"},
      {1024, 600, "1024X600.BMP"},   {1024, 480, "1024X480.BMP"},
      {800, 1024, "800X1024.BMP"},   {800, 768, "800X768.BMP"},
      {800, 600, "800X600.BMP"},     {800, 480, "800X480.BMP"},
      {640, 1024, "640X1024.BMP"},   {640, 768, "640X768.BMP"},
      {640, 600, "640X600.BMP"},     {640, 480, "640X480.BMP"},
      // A size that is not known leaves its piece empty.
      {1366, 768, "X768.BMP"},
      {1280, 800, "1280X.BMP"},
      {1920, 1080, "X.BMP"},
      {1600, 1200, "X.BMP"},
      // Heights are not widths and the other way round.
      {768, 1280, "X.BMP"},
      {480, 640, "X.BMP"},
      {1023, 769, "X.BMP"},
      {0, 0, "X.BMP"},
      {-1024, -768, "X.BMP"},
  };
  for (const DecoyCase& c : cases) {
    EXPECT_EQ(BuildDecoyPictureName(c.width, c.height), c.name) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace mv::styles
