#pragma once
// Where the tiles of the tiled style go.
#include <cstdint>
#include <functional>

namespace mv::styles {

struct TilePosition {
  std::int32_t x = 0;  // twips, top-left corner of the tile
  std::int32_t y = 0;
  friend bool operator==(const TilePosition&, const TilePosition&) = default;
};

// Return false to stop the tiling (a tile that failed to paint).
using TileVisitor = std::function<bool(TilePosition)>;

// Calls `visit` for every tile in painting order: columns left to right, each column top to bottom,
// for x = 0, tw, 2 tw, ... while x <= ww and y = 0, th, ... while y <= wh, so a column or row that
// starts exactly on the right or bottom edge is painted too. All sizes are twips. A tile with no
// width or height gives no tiles; a step past the 32-bit range ends the tiling where it stands.
// Returns false when the visitor stopped it, true otherwise.
bool ForEachTile(std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t windowWidth,
                 std::int32_t windowHeight, const TileVisitor& visit);

}  // namespace mv::styles
