#include "styles/tile_math.hpp"

#include <limits>

namespace mv::styles {
namespace {

// The next start along an axis, or false when there is none: past the limit, or past the 32-bit
// range (which is past any limit too, so nothing that fits is lost).
bool Advance(std::int32_t& position, std::int32_t step, std::int32_t limit) {
  if (position > std::numeric_limits<std::int32_t>::max() - step) return false;
  position += step;
  return position <= limit;
}

}  // namespace

bool ForEachTile(std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t windowWidth,
                 std::int32_t windowHeight, const TileVisitor& visit) {
  // A tile with no extent would never advance.
  if (tileWidth <= 0 || tileHeight <= 0 || windowWidth < 0 || windowHeight < 0) return true;
  std::int32_t x = 0;
  do {
    std::int32_t y = 0;
    do {
      if (!visit({x, y})) return false;
    } while (Advance(y, tileHeight, windowHeight));
  } while (Advance(x, tileWidth, windowWidth));
  return true;
}

}  // namespace mv::styles
