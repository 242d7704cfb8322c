// Which drawn rectangles reach the screen together: every box sent once, near ones together, far
// ones apart, and everything in one when that costs less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "styles/send_math.hpp"

namespace mv::styles {
namespace {

void SortByPlace(std::vector<PixelBox>& boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const PixelBox& a, const PixelBox& b) {
    return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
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
  const auto nearOrigin = [](const PixelBox& b) { return b.left < 100; };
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

TEST(JoinNeighbours, JoinsWhatCostsLessAsOneAndKeepsEveryPixel) {
  struct Case {
    const char* name;
    std::vector<PixelBox> boxes;
    std::int64_t boxCost;
    std::vector<PixelBox> kept;
  };
  const Case cases[] = {
      {"overlapping", {{0, 0, 10, 10}, {2, 0, 12, 10}}, 0, {{0, 0, 12, 10}}},
      // Joined, 225 pixels against the 200 of the two.
      {"overlapping corners",
       {{0, 0, 10, 10}, {5, 5, 15, 15}},
       0,
       {{0, 0, 10, 10}, {5, 5, 15, 15}}},
      {"overlapping corners, boxes dearer", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 25, {{0, 0, 15, 15}}},
      {"touching", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 0, {{0, 0, 20, 10}}},
      {"apart", {{0, 0, 10, 10}, {30, 30, 40, 40}}, 0, {{0, 0, 10, 10}, {30, 30, 40, 40}}},
      // The joined box is 1600 pixels for the 200 of the two: a box saved must cost 1400 or more.
      {"apart, boxes dear", {{0, 0, 10, 10}, {30, 30, 40, 40}}, 1400, {{0, 0, 40, 40}}},
      {"a chain, then one far",
       {{0, 0, 4, 4}, {3, 0, 8, 4}, {7, 0, 12, 4}, {500, 0, 504, 4}},
       0,
       {{0, 0, 12, 4}, {500, 0, 504, 4}}},
      {"one", {{1, 2, 3, 4}}, 0, {{1, 2, 3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The range sits between two boxes that are not to be touched.
    std::vector<PixelBox> boxes{{-9, -9, -8, -8}};
    boxes.insert(boxes.end(), c.boxes.begin(), c.boxes.end());
    boxes.push_back({900, 900, 901, 901});
    const std::size_t end = JoinNeighbours(boxes, 1, 1 + c.boxes.size(), c.boxCost);
    EXPECT_EQ(std::vector<PixelBox>(boxes.begin() + 1, boxes.begin() + static_cast<long>(end)),
              c.kept);
    EXPECT_EQ(boxes.front(), (PixelBox{-9, -9, -8, -8}));
    EXPECT_EQ(boxes.back(), (PixelBox{900, 900, 901, 901}));
  }
  std::vector<PixelBox> none;
  EXPECT_EQ(JoinNeighbours(none, 0, 0, 100), 0u);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && (a < 0)); }

// Every pixel within `reach` of a point of the segment, the points taken a quarter of a pixel
// apart and exactly (as fractions), lies in one of the boxes.
std::string FirstUncovered(PixelPoint from, PixelPoint to, std::int32_t reach,
                           const std::vector<PixelBox>& boxes) {
  const std::int64_t left = std::min(from.x, to.x) - reach, top = std::min(from.y, to.y) - reach;
  const std::int64_t width = std::abs(to.x - from.x) + 2 * reach + 1;
  const std::int64_t height = std::abs(to.y - from.y) + 2 * reach + 1;
  std::vector<bool> covered(static_cast<std::size_t>(width * height));
  for (const PixelBox& box : boxes) {
    for (std::int64_t y = std::max<std::int64_t>(box.top, top);
         y < std::min<std::int64_t>(box.bottom, top + height); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(box.left, left);
           x < std::min<std::int64_t>(box.right, left + width); ++x) {
        covered[static_cast<std::size_t>((y - top) * width + (x - left))] = true;
      }
    }
  }
  const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
  const std::int64_t steps = 4 * std::max<std::int64_t>({std::abs(dx), std::abs(dy), 1});
  for (std::int64_t j = 0; j <= steps; ++j) {
    // The point is (from * steps + d * j) / steps on each axis.
    const std::int64_t qx = from.x * steps + dx * j, qy = from.y * steps + dy * j;
    for (std::int64_t x = -FloorDiv(-(qx - reach * steps), steps);
         x <= FloorDiv(qx + reach * steps, steps); ++x) {
      for (std::int64_t y = -FloorDiv(-(qy - reach * steps), steps);
           y <= FloorDiv(qy + reach * steps, steps); ++y) {
        if (!covered[static_cast<std::size_t>((y - top) * width + (x - left))]) {
          return std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
  }
  return "";
}

TEST(AddSegmentBoxes, HoldEveryPixelNearTheSegmentAndLessThanItsOneBox) {
  struct Case {
    const char* name;
    PixelPoint from, to;
  };
  const Case cases[] = {
      {"dot", {5, 5}, {5, 5}},
      {"across", {-20, 7}, {900, 7}},
      {"down", {3, 900}, {3, -20}},
      {"steep", {10, 10}, {40, 1500}},
      {"shallow", {1500, 40}, {10, 10}},
      {"diagonal", {0, 0}, {1000, 1000}},
      {"backwards slant", {1200, 30}, {-300, 700}},
      {"off the screen", {-2000, -1500}, {-100, 300}},
  };
  for (const Case& c : cases) {
    for (std::int32_t reach : {0, 2, 5}) {
      for (std::int64_t pieceCost : {std::int64_t{0}, std::int64_t{4000}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << ", reach " << reach << ", piece cost " << pieceCost);
        std::vector<PixelBox> boxes{{1, 2, 3, 4}};  // appended to, never replaced
        AddSegmentBoxes(c.from, c.to, reach, pieceCost, boxes);
        ASSERT_GE(boxes.size(), 2u);
        EXPECT_EQ(boxes.front(), (PixelBox{1, 2, 3, 4}));
        boxes.erase(boxes.begin());
        EXPECT_EQ(FirstUncovered(c.from, c.to, reach, boxes), "");
        const PixelBox one{std::min(c.from.x, c.to.x) - reach, std::min(c.from.y, c.to.y) - reach,
                           std::max(c.from.x, c.to.x) + reach + 1,
                           std::max(c.from.y, c.to.y) + reach + 1};
        std::int64_t area = 0;
        for (const PixelBox& box : boxes) area += Area(box);
        EXPECT_LE(area, Area(one) + static_cast<std::int64_t>(boxes.size()) * (2 * reach + 1) *
                                        (2 * reach + 1));
        if (pieceCost > (std::int64_t{1} << 30)) {
          EXPECT_EQ(boxes, std::vector<PixelBox>{one}) << "pieces cost more than any box";
        }
      }
    }
  }
}

TEST(AddSegmentBoxes, CutsALongSlantIntoFarLessAreaAndAStraightLineNotAtAll) {
  std::vector<PixelBox> boxes;
  AddSegmentBoxes({0, 0}, {3000, 2000}, 2, 4000, boxes);
  std::int64_t area = 0;
  for (const PixelBox& box : boxes) area += Area(box);
  EXPECT_GT(boxes.size(), 10u);
  EXPECT_LT(area, std::int64_t{3005} * 2005 / 10);

  boxes.clear();
  AddSegmentBoxes({0, 100}, {3000, 100}, 2, 4000, boxes);
  EXPECT_EQ(boxes, (std::vector<PixelBox>{{-2, 98, 3003, 103}}));
}

}  // namespace
}  // namespace mv::styles
