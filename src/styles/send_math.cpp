#include "styles/send_math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mv::styles {
namespace {

// The bits of a coordinate spread to the even places, for the Z curve. Centres beyond 16 bits
// (off a screen of 65536 pixels) only lose order, never a box.
std::uint32_t Spread(std::uint32_t v) {
  v &= 0xFFFF;
  v = (v | (v << 8)) & 0x00FF00FF;
  v = (v | (v << 4)) & 0x0F0F0F0F;
  v = (v | (v << 2)) & 0x33333333;
  v = (v | (v << 1)) & 0x55555555;
  return v;
}

std::uint32_t ZOrder(const PixelBox& box) {
  const auto centre = [](std::int32_t low, std::int32_t high) {
    const std::int64_t middle = (static_cast<std::int64_t>(low) + high) / 2;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(middle, 0, 0xFFFF));
  };
  return Spread(centre(box.left, box.right)) | (Spread(centre(box.top, box.bottom)) << 1);
}

// Past this many a segment is far longer than any screen: the rest is off it.
constexpr std::int64_t kMostPieces = 64;

}  // namespace

std::int64_t Area(const PixelBox& box) {
  if (box.right <= box.left || box.bottom <= box.top) return 0;
  return (static_cast<std::int64_t>(box.right) - box.left) *
         (static_cast<std::int64_t>(box.bottom) - box.top);
}

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void AddSegmentBoxes(PixelPoint from, PixelPoint to, std::int32_t reach, std::int64_t pieceCost,
                     std::vector<PixelBox>& boxes) {
  const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
  const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
  // k pieces cost about |dx dy| / k + k (side^2 + pieceCost) beyond what every cut costs alike,
  // side being what a box adds to its piece's extent.
  const double side = 2.0 * reach + 1.0;
  const double best = std::sqrt(std::fabs(static_cast<double>(dx) * static_cast<double>(dy)) /
                                (side * side + std::max(static_cast<double>(pieceCost), 1.0)));
  const std::int64_t pieces =
      std::clamp<std::int64_t>(std::llround(std::min(best, static_cast<double>(kMostPieces))), 1,
                               std::max<std::int64_t>(std::max(std::llabs(dx), std::llabs(dy)), 1));
  // A piece's ends are rounded to the nearest pixel, half a pixel from the true ones at most: its
  // box grown by `reach` still holds every pixel within `reach` of that part of the segment.
  const auto at = [&](std::int64_t piece, std::int64_t start, std::int64_t span) {
    const std::int64_t scaled = 2 * span * piece;
    return start + (scaled >= 0 ? scaled + pieces : scaled - pieces) / (2 * pieces);
  };
  const auto clamped = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  std::int64_t x1 = from.x, y1 = from.y;
  for (std::int64_t piece = 1; piece <= pieces; ++piece) {
    const std::int64_t x2 = piece == pieces ? to.x : at(piece, from.x, dx);
    const std::int64_t y2 = piece == pieces ? to.y : at(piece, from.y, dy);
    boxes.push_back({clamped(std::min(x1, x2) - reach), clamped(std::min(y1, y2) - reach),
                     clamped(std::max(x1, x2) + reach + 1), clamped(std::max(y1, y2) + reach + 1)});
    x1 = x2;
    y1 = y2;
  }
}

std::vector<std::size_t> GroupForSending(std::vector<PixelBox>& boxes, std::int64_t sendCost) {
  std::vector<std::size_t> ends;
  if (boxes.empty()) return ends;
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const PixelBox& a, const PixelBox& b) { return ZOrder(a) < ZOrder(b); });
  PixelBox run = boxes.front(), all = boxes.front();
  std::int64_t runsCost = 0;
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    const PixelBox& box = boxes[i];
    all = Union(all, box);
    const PixelBox joined = Union(run, box);
    if (Area(joined) - Area(run) <= Area(box) + sendCost) {
      run = joined;
      continue;
    }
    ends.push_back(i);
    runsCost += sendCost + Area(run);
    run = box;
  }
  ends.push_back(boxes.size());
  runsCost += sendCost + Area(run);
  if (sendCost + Area(all) <= runsCost) ends.assign(1, boxes.size());
  return ends;
}

std::size_t JoinNeighbours(std::vector<PixelBox>& boxes, std::size_t from, std::size_t end,
                           std::int64_t boxCost) {
  if (from >= end) return end;
  std::size_t kept = from;
  for (std::size_t i = from + 1; i < end; ++i) {
    const PixelBox joined = Union(boxes[kept], boxes[i]);
    if (Area(joined) <= Area(boxes[kept]) + Area(boxes[i]) + boxCost) {
      boxes[kept] = joined;
    } else {
      boxes[++kept] = boxes[i];
    }
  }
  return kept + 1;
}

}  // namespace mv::styles
