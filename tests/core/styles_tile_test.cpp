// Tile positions of the tiled style: painting order, edges, large displays, degenerate sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "styles/tile_math.hpp"

namespace mv::styles {

void PrintTo(const TilePosition& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Every position in painting order.
std::vector<TilePosition> TilePositions(std::int32_t tileWidth, std::int32_t tileHeight,
                                        std::int32_t windowWidth, std::int32_t windowHeight) {
  std::vector<TilePosition> positions;
  ForEachTile(tileWidth, tileHeight, windowWidth, windowHeight, [&](TilePosition p) {
    positions.push_back(p);
    return true;
  });
  return positions;
}

std::vector<TilePosition> Grid(const std::vector<std::int32_t>& columns,
                               const std::vector<std::int32_t>& rows) {
  std::vector<TilePosition> grid;
  for (std::int32_t x : columns) {
    for (std::int32_t y : rows) grid.push_back({x, y});
  }
  return grid;
}

TEST(TilePositions, HundredPixelTileOn1024x768GoesColumnByColumn) {
  const auto tiles = TilePositions(1500, 1500, 15360, 11520);
  ASSERT_EQ(tiles.size(), 88u);
  EXPECT_EQ(tiles, Grid({0, 1500, 3000, 4500, 6000, 7500, 9000, 10500, 12000, 13500, 15000},
                        {0, 1500, 3000, 4500, 6000, 7500, 9000, 10500}));
  EXPECT_EQ(tiles[7], (TilePosition{0, 10500}));
  EXPECT_EQ(tiles[8], (TilePosition{1500, 0}));
}

TEST(TilePositions, StartsExactlyOnTheEdgesArePainted) {
  // A tile as wide as the window: a second column on the right edge.
  EXPECT_EQ(TilePositions(15360, 5760, 15360, 11520), Grid({0, 15360}, {0, 5760, 11520}));
  EXPECT_EQ(TilePositions(100, 100, 0, 0), Grid({0}, {0}));
  EXPECT_EQ(TilePositions(100, 100, 99, 199), Grid({0}, {0, 100}));
}

TEST(TilePositions, LargeDisplaysAreCoveredWhole) {
  struct Display {
    std::int32_t width, height;  // twips at 15 per pixel
    std::size_t columns, rows;
  };
  const Display displays[] = {{2560 * 15, 1440 * 15, 26, 15}, {3840 * 15, 2160 * 15, 39, 22}};
  for (const Display& d : displays) {
    SCOPED_TRACE(d.width);
    const auto tiles = TilePositions(1500, 1500, d.width, d.height);
    ASSERT_EQ(tiles.size(), d.columns * d.rows);
    const TilePosition last = tiles.back();
    EXPECT_GT(last.x + 1500, d.width);
    EXPECT_GT(last.y + 1500, d.height);
    EXPECT_LE(last.x, d.width);
    EXPECT_LE(last.y, d.height);
  }
}

TEST(TilePositions, DegenerateSizesGiveNoTilesAndStepsStopAtThe32BitEnd) {
  EXPECT_TRUE(TilePositions(0, 1500, 15360, 11520).empty());
  EXPECT_TRUE(TilePositions(1500, 0, 15360, 11520).empty());
  EXPECT_TRUE(TilePositions(-1500, 1500, 15360, 11520).empty());
  EXPECT_TRUE(TilePositions(1500, -1, 15360, 11520).empty());
  EXPECT_TRUE(TilePositions(1500, 1500, -1, 11520).empty());
  // The next step would pass the 32-bit range, which lies beyond any window too.
  EXPECT_EQ(TilePositions(kMax, kMax, kMax, kMax), Grid({0, kMax}, {0, kMax}));
  EXPECT_EQ(TilePositions(1 << 30, kMax, kMax, 0), Grid({0, 1 << 30}, {0}));
}

TEST(TilePositions, VisitorStopsTheTilingAtTheFirstFailure) {
  std::vector<TilePosition> painted;
  const bool finished = ForEachTile(1500, 1500, 15360, 11520, [&](TilePosition p) {
    painted.push_back(p);
    return painted.size() < 10;
  });
  EXPECT_FALSE(finished);
  ASSERT_EQ(painted.size(), 10u);
  EXPECT_EQ(painted.back(), (TilePosition{1500, 1500}));
  EXPECT_TRUE(ForEachTile(1500, 1500, 15360, 11520, [](TilePosition) { return true; }));
}

}  // namespace
}  // namespace mv::styles
