#include "styles/styles.hpp"

#include <algorithm>

#include "styles/decoy_math.hpp"
#include "styles/tile_math.hpp"

namespace mv::styles {
namespace {

std::string& DecoyName() {
  static std::string name;
  return name;
}

}  // namespace

const std::string& DecoyPictureName() { return DecoyName(); }

void SetDecoyPictureName(int widthPixels, int heightPixels) {
  DecoyName() = BuildDecoyPictureName(widthPixels, heightPixels);
}

bool PaintTiles(const ui::Picture& tile, ui::Surface& surface, ui::TwipScale scale) {
  if (tile.Empty() || !surface.Dc()) return false;
  ui::MemoryDc source(surface.Dc());
  ui::Selection picture(source.Get(), tile.Bitmap());
  if (!picture.Ok()) return false;
  return ForEachTile(ui::TwipsFromPixels(tile.Width(), scale.X),
                     ui::TwipsFromPixels(tile.Height(), scale.Y),
                     ui::TwipsFromPixels(surface.Width(), scale.X),
                     ui::TwipsFromPixels(surface.Height(), scale.Y), [&](TilePosition at) {
                       return BitBlt(surface.Dc(), ui::PixelsFromTwips(at.X, scale.X),
                                     ui::PixelsFromTwips(at.Y, scale.Y), tile.Width(),
                                     tile.Height(), source.Get(), 0, 0, SRCCOPY) != 0;
                     });
}

VortexCanvas::VortexCanvas() {
  for (int level = 0; level < static_cast<int>(pens_.size()); ++level) {
    const Rgb colour = LevelColour(level);
    pens_[static_cast<std::size_t>(level)].Reset(
        CreatePen(PS_SOLID, kPenWidth, RGB(colour.Red, colour.Green, colour.Blue)));
  }
}

RECT VortexCanvas::Draw(const VortexLine& line, ui::Surface& surface, ui::TwipScale scale) const {
  const int x1 = ui::PixelsFromTwips(line.X1, scale.X), y1 = ui::PixelsFromTwips(line.Y1, scale.Y);
  int x2 = ui::PixelsFromTwips(line.X2, scale.X);
  const int y2 = ui::PixelsFromTwips(line.Y2, scale.Y);
  RECT box{std::min(x1, x2) - kPenWidth, std::min(y1, y2) - kPenWidth,
           std::max(x1, x2) + kPenWidth + 1, std::max(y1, y2) + kPenWidth + 1};
  const RECT all{0, 0, surface.Width(), surface.Height()};
  if (!IntersectRect(&box, &box, &all)) return RECT{};
  const std::size_t level = static_cast<std::size_t>(std::clamp(line.Level, 0, 10));
  ui::Selection pen(surface.Dc(), pens_[level].Get());
  if (!pen.Ok()) return RECT{};
  // A wide pen may draw nothing for a line of no length: a particle that stands still shows as a
  // dot.
  if (x1 == x2 && y1 == y2) ++x2;
  MoveToEx(surface.Dc(), x1, y1, nullptr);
  LineTo(surface.Dc(), x2, y2);
  return box;
}

void DrawnRects::Show(HWND window, const ui::Surface& surface) {
  if (rects_.empty()) return;
  if (const ui::WindowDc dc(window); dc.Get()) {
    std::size_t from = 0;
    for (std::size_t end : GroupForSending(rects_, sendCost_)) {
      // Wine sends what the group before drew: the keyboard's state is asked only for that.
      if (from > 0) GetAsyncKeyState(VK_SHIFT);
      for (; from < end; ++from) {
        const PixelBox& box = rects_[from];
        surface.Paint(dc.Get(), RECT{box.Left, box.Top, box.Right, box.Bottom});
      }
    }
  }
  rects_.clear();
}

VortexGeometry VortexGeometryOf(HWND window, ui::TwipScale scale) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  return {ui::TwipsFromPixels(outer.right - outer.left, scale.X),
          ui::TwipsFromPixels(outer.bottom - outer.top, scale.Y),
          ui::TwipsFromPixels(client.right, scale.X), ui::TwipsFromPixels(client.bottom, scale.Y)};
}

void VortexPainter::Frame(HWND window, ui::Surface& surface, ui::TwipScale scale,
                          const VortexGeometry& geometry) {
  VortexFrame(geometry.AreaWidth, geometry.AreaHeight,
              [&](const VortexLine& line) { drawn_.Add(canvas_.Draw(line, surface, scale)); });
  drawn_.Show(window, surface);
}

}  // namespace mv::styles
