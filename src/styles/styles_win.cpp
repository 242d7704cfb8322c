#include "styles/styles.hpp"

#include <algorithm>

#include "styles/decoy_math.hpp"
#include "styles/tile_math.hpp"

namespace mv::styles {
namespace {

std::optional<SIZE>& DisplaySizeOverride() {
  static std::optional<SIZE> size;
  return size;
}

DecoyFile DecoyFileOfDc(HDC dc) {
  if (!dc) return {};
  const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  return {width, height, BuildDecoyPictureName(width, height)};
}

}  // namespace

DecoyFile DecoyFileFor(HWND window) {
  if (const std::optional<SIZE>& size = DisplaySizeOverride()) {
    return {size->cx, size->cy, BuildDecoyPictureName(size->cx, size->cy)};
  }
  return DecoyFileOfDc(base::WindowDc(window).Get());
}

ScopedDisplaySize::ScopedDisplaySize(SIZE pixels) : ScopedOverride(DisplaySizeOverride(), pixels) {}

bool PaintTiles(const ui::Picture& tile, ui::Surface& surface, ui::TwipScale scale) {
  if (tile.Empty() || !surface.Dc()) return false;
  // Declared before the selection and so destroyed after it: the bitmap is out of the DC before
  // the DC goes.
  base::MemoryDc source(surface.Dc());
  base::Selection picture(source.Get(), tile.Bitmap());
  if (!picture.Ok()) return false;
  // At 15 twips to the pixel, a 100-pixel tile on a 300-pixel surface starts columns at 0, 1500,
  // 3000 and 4500 twips; the last begins at pixel 300, off the surface, and is clipped.
  return ForEachTile(ui::TwipsFromPixels(tile.Width(), scale.x),
                     ui::TwipsFromPixels(tile.Height(), scale.y),
                     ui::TwipsFromPixels(surface.Width(), scale.x),
                     ui::TwipsFromPixels(surface.Height(), scale.y), [&](TilePosition at) {
                       return BitBlt(surface.Dc(), ui::PixelsFromTwips(at.x, scale.x),
                                     ui::PixelsFromTwips(at.y, scale.y), tile.Width(),
                                     tile.Height(), source.Get(), 0, 0, SRCCOPY) != 0;
                     });
}

// The index of a pen is its level: level 4 gives RGB(0, 100, 0).
VortexCanvas::VortexCanvas() {
  for (int level = 0; level < static_cast<int>(pens_.size()); ++level) {
    const Rgb colour = LevelColour(level);
    pens_[static_cast<std::size_t>(level)].Reset(
        CreatePen(PS_SOLID, kPenWidth, RGB(colour.red, colour.green, colour.blue)));
  }
}

// The black pen goes in at once and selected_ says so, so a pass that opens with a level 0 line
// needs no further selection.
VortexCanvas::Pass::Pass(const VortexCanvas& canvas, ui::Surface& surface, ui::TwipScale scale)
    : canvas_(canvas),
      surface_(surface),
      scale_(scale),
      restore_(surface.Dc(), canvas.pens_[0].Get()),
      selected_(canvas.pens_[0].Get()) {}

std::optional<PixelLine> VortexCanvas::Pass::Draw(const VortexLine& line) {
  const int x1 = ui::PixelsFromTwips(line.x1, scale_.x),
            y1 = ui::PixelsFromTwips(line.y1, scale_.y);
  int x2 = ui::PixelsFromTwips(line.x2, scale_.x);
  const int y2 = ui::PixelsFromTwips(line.y2, scale_.y);
  // The extra 1 is there because a RECT excludes its right and bottom edges: ends at x 10 and 20
  // give 8 to 23, covering columns 8 to 22.
  RECT box{std::min(x1, x2) - kPenWidth, std::min(y1, y2) - kPenWidth,
           std::max(x1, x2) + kPenWidth + 1, std::max(y1, y2) + kPenWidth + 1};
  const RECT all{0, 0, surface_.Width(), surface_.Height()};
  if (!restore_.Ok() || !IntersectRect(&box, &box, &all)) return std::nullopt;
  const HPEN pen = canvas_.pens_[static_cast<std::size_t>(std::clamp(line.level, 0, 10))].Get();
  if (pen != selected_) {
    // The pen replaced here need not be kept, since restore_ holds the surface's own. selected_
    // changes only on success, so a failed selection is tried again at the next line.
    if (!SelectObject(surface_.Dc(), pen)) return std::nullopt;
    selected_ = pen;
  }
  // A wide pen may draw nothing for a line of no length: a particle that stands still shows as a
  // dot.
  if (x1 == x2 && y1 == y2) ++x2;
  const POINT ends[2] = {{x1, y1}, {x2, y2}};
  Polyline(surface_.Dc(), ends, 2);
  // These are the ends as drawn, with the lengthened x2, so the boxes made from them cover the dot
  // too.
  return PixelLine{{x1, y1}, {x2, y2}};
}

void DrawnRects::Add(const PixelLine& line, const ui::Surface& surface) {
  const std::size_t first = rects_.size();
  AddSegmentBoxes(line.from, line.to, VortexCanvas::kPenWidth, kPieceCost, rects_);
  // Cut to the surface; a piece wholly off it goes.
  std::size_t kept = first;
  // Pieces are packed in place: kept never passes i, so no piece is overwritten before it is read,
  // and those of earlier lines stay untouched.
  for (std::size_t i = first; i < rects_.size(); ++i) {
    const PixelBox& piece = rects_[i];
    const PixelBox box{std::max(piece.left, 0), std::max(piece.top, 0),
                       std::min(piece.right, surface.Width()),
                       std::min(piece.bottom, surface.Height())};
    if (Area(box) > 0) rects_[kept++] = box;
  }
  rects_.resize(kept);
}

void DrawnRects::Show(HWND window, const ui::Surface& surface) {
  if (rects_.empty()) return;
  if (const base::WindowDc dc(window); dc.Get()) {
    std::size_t from = 0;
    for (std::size_t end : GroupForSending(rects_, sendCost_)) {
      // Wine sends what the group before drew: the keyboard's state is asked only for that.
      if (from > 0) GetAsyncKeyState(VK_SHIFT);
      // Within a run, what Wine sends is the run's box whatever is copied: neighbours are
      // copied as one where that costs less.
      const std::size_t kept = JoinNeighbours(rects_, from, end, kPieceCost);
      for (; from < kept; ++from) {
        const PixelBox& box = rects_[from];
        surface.Paint(dc.Get(), RECT{box.left, box.top, box.right, box.bottom});
      }
      // Skips the entries that joining left over: a run from 4 to 10 joined into three copies 4, 5
      // and 6, then goes on at 10.
      from = end;
    }
  }
  // Emptied even when the window gave no DC, so the list cannot grow from frame to frame.
  rects_.clear();
}

VortexGeometry VortexGeometryOf(HWND window, ui::TwipScale scale) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  return {ui::TwipsFromPixels(outer.right - outer.left, scale.x),
          ui::TwipsFromPixels(outer.bottom - outer.top, scale.y),
          ui::TwipsFromPixels(client.right, scale.x), ui::TwipsFromPixels(client.bottom, scale.y)};
}

void VortexPainter::Frame(HWND window, ui::Surface& surface, ui::TwipScale scale,
                          const VortexGeometry& geometry, Vortex& vortex) {
  {
    VortexCanvas::Pass pass(canvas_, surface, scale);
    vortex.Frame(geometry.areaWidth, geometry.areaHeight, [&](const VortexLine& line) {
      // Erasing lines are added as well as drawn ones; otherwise the old segments would stay on
      // the window.
      if (const std::optional<PixelLine> drawn = pass.Draw(line)) drawn_.Add(*drawn, surface);
    });
  }
  drawn_.Show(window, surface);
}

}  // namespace mv::styles
