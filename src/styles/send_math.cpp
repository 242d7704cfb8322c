#include "styles/send_math.hpp"

#include <algorithm>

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
  return Spread(centre(box.Left, box.Right)) | (Spread(centre(box.Top, box.Bottom)) << 1);
}

}  // namespace

std::int64_t Area(const PixelBox& box) {
  if (box.Right <= box.Left || box.Bottom <= box.Top) return 0;
  return (static_cast<std::int64_t>(box.Right) - box.Left) *
         (static_cast<std::int64_t>(box.Bottom) - box.Top);
}

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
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

}  // namespace mv::styles
