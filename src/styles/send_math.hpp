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
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

std::int64_t Area(const PixelBox& box);
PixelBox Union(const PixelBox& a, const PixelBox& b);

// Orders the boxes by their centres along a Z curve, so that boxes near each other on the screen
// come near each other in the list, then cuts the list into runs. A send costs `sendCost` pixels'
// worth, and a run what the box around it holds: a box joins the run before it unless that run's
// box would grow by more than a run of its own would cost (its area and a send). When one run of
// everything costs less than the runs together, as on a small screen, there is one run. Returns
// where each run ends (one past its last box), in order; the last is the number of boxes.
std::vector<std::size_t> GroupForSending(std::vector<PixelBox>& boxes, std::int64_t sendCost);

}  // namespace mv::styles
