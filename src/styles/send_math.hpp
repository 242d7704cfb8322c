#pragma once
// Which of a frame's drawn rectangles reach the screen together. A program's drawing may be sent
// to the display as one box around everything drawn since the last send: a frame of lines spread
// over a large screen then costs as much as the whole screen. Sending nearby rectangles together,
// group by group, keeps the boxes small, but each send has a cost of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mv::styles {

// Pixels; Right and Bottom are not part of it.
struct PixelBox {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

std::int64_t Area(const PixelBox& box);
PixelBox Union(const PixelBox& a, const PixelBox& b);

// Appends boxes that together hold every pixel within `reach` (on each axis) of the segment from
// `from` to `to`. Copying a box costs its area, and a long slanted segment's one box is mostly
// empty: it is cut into pieces of equal steps, each with its own box, as many as make the boxes'
// area and `pieceCost` pixels' worth for each box least.
void AddSegmentBoxes(PixelPoint from, PixelPoint to, std::int32_t reach, std::int64_t pieceCost,
                     std::vector<PixelBox>& boxes);

// Orders the boxes by their centres along a Z curve, so that boxes near each other on the screen
// come near each other in the list, then cuts the list into runs. A send costs `sendCost` pixels'
// worth, and a run what the box around it holds: a box joins the run before it unless that run's
// box would grow by more than a run of its own would cost (its area and a send). When one run of
// everything costs less than the runs together, as on a small screen, there is one run. Returns
// where each run ends (one past its last box), in order; the last is the number of boxes.
std::vector<std::size_t> GroupForSending(std::vector<PixelBox>& boxes, std::int64_t sendCost);

// Copies within one run: each box of boxes[from, end) is joined into the one kept before it while
// the joined box costs no more to copy than the two apart (their areas, and `boxCost` for the box
// saved). The boxes kept are moved to the front of the range; returns where they end.
std::size_t JoinNeighbours(std::vector<PixelBox>& boxes, std::size_t from, std::size_t end,
                           std::int64_t boxCost);

}  // namespace mv::styles
