// Which drawn rectangles reach the screen together: every box sent once, near ones together, far
// ones apart, and everything in one when that costs less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "styles/send_math.hpp"

namespace mv::styles {
namespace {

void SortByPlace(std::vector<PixelBox>& boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const PixelBox& a, const PixelBox& b) {
    return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
  });
}

std::vector<PixelBox> RandomBoxes(std::mt19937& random, int count, int width, int height) {
  std::uniform_int_distribution<int> x(0, width - 40), y(0, height - 40), size(1, 40);
  std::vector<PixelBox> boxes;
  for (int i = 0; i < count; ++i) {
    const int left = x(random), top = y(random);
    boxes.push_back({left, top, left + size(random), top + size(random)});
  }
  return boxes;
}

TEST(GroupForSending, SendsEveryBoxOnceInRunsThatCoverTheList) {
  std::mt19937 random(7);
  for (std::int64_t sendCost : {0, 20000, 100000, 1 << 30}) {
    SCOPED_TRACE(sendCost);
    std::vector<PixelBox> boxes = RandomBoxes(random, 150, 3840, 2160);
    std::vector<PixelBox> before = boxes;
    const std::vector<std::size_t> ends = GroupForSending(boxes, sendCost);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back(), boxes.size());
    EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
    EXPECT_EQ(std::adjacent_find(ends.begin(), ends.end()), ends.end()) << "an empty run";
    EXPECT_GT(ends.front(), 0u);
    SortByPlace(before);
    SortByPlace(boxes);
    EXPECT_EQ(boxes, before);
  }
  std::vector<PixelBox> none;
  EXPECT_TRUE(GroupForSending(none, 1000).empty());
}

TEST(GroupForSending, KeepsNearBoxesTogetherAndFarOnesApartByTheCostOfASend) {
  // Two clusters in opposite corners of a 3840 x 2160 screen.
  const std::vector<PixelBox> clusters = {{10, 10, 30, 30},
                                          {3800, 2100, 3830, 2150},
                                          {40, 20, 60, 50},
                                          {3760, 2120, 3790, 2140},
                                          {20, 40, 50, 70}};
  std::vector<PixelBox> boxes = clusters;
  std::vector<std::size_t> ends = GroupForSending(boxes, 20000);
  ASSERT_EQ(ends.size(), 2u);
  // The first run is one whole cluster: three boxes near the origin, or the other two.
  const auto nearOrigin = [](const PixelBox& b) { return b.Left < 100; };
  const auto inFirst = std::count_if(boxes.begin(), boxes.begin() + ends[0], nearOrigin);
  EXPECT_EQ(ends[0], inFirst == 0 ? 2u : 3u);
  EXPECT_TRUE(inFirst == 0 || inFirst == 3) << inFirst << " of the first run near the origin";

  // A send that costs more than the whole screen: one run.
  boxes = clusters;
  ends = GroupForSending(boxes, std::int64_t{3840} * 2160);
  EXPECT_EQ(ends, std::vector<std::size_t>{clusters.size()});
}

TEST(GroupForSending, SendsAllAsOneWhenTheRunsCostMore) {
  // A bar and a box at each of its ends: run by run (each grows the box before it too much) they
  // cost 200 100 pixels' worth, the one box around them 170 000.
  std::vector<PixelBox> boxes = {{0, 0, 100, 100}, {0, 100, 1000, 110}, {990, 0, 1000, 10}};
  EXPECT_EQ(GroupForSending(boxes, 60000), std::vector<std::size_t>{3});
  // With sends cheap enough, the runs win.
  EXPECT_EQ(GroupForSending(boxes, 1000).size(), 3u);
}

}  // namespace
}  // namespace mv::styles
