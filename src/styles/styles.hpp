#pragma once
// The screen styles as the lock window draws them: the decoy picture's name, the tiles of the
// tiled style and the lines of the vortex, all onto a window's persistent drawing surface.
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/gdi_win.hpp"
#include "base/scoped_override.hpp"
#include "styles/send_math.hpp"
#include "styles/vortex_math.hpp"
#include "ui/picture.hpp"
#include "ui/surface.hpp"
#include "ui/units.hpp"

namespace mv::styles {

// The display the window is on: its size in pixels and the decoy picture's file name that size
// gives, empty when the display cannot be asked. Every window that shows the decoy picture (the
// lock, the preview, the settings dialog) works it out here as it opens, and keeps it while open.
struct DecoyFile {
  int width = 0;
  int height = 0;
  std::string name;
};
DecoyFile DecoyFileFor(HWND window);

// In-process tests give the display another size, in pixels, for as long as this lives.
class ScopedDisplaySize : base::ScopedOverride<std::optional<SIZE>> {
 public:
  explicit ScopedDisplaySize(SIZE pixels);
};

// Paints the picture over the surface at its natural size, columns left to right, each column top
// to bottom, at the tile positions worked out in twips. Stops at the first tile that fails to
// paint, keeping those already painted; false then.
bool PaintTiles(const ui::Picture& tile, ui::Surface& surface, ui::TwipScale scale);

// A line as it was drawn, its ends in surface pixels.
struct PixelLine {
  PixelPoint from;
  PixelPoint to;
};

// Draws the lines of the vortex onto a surface with a 2-pixel pen. The 11 pens (black and the ten
// greens) are made once here and reused for every line, so a frame creates no GDI object.
class VortexCanvas {
 public:
  static constexpr int kPenWidth = 2;

  VortexCanvas();

  // Lines drawn one after another onto one surface: a pen is selected only when the level
  // changes, and the surface has its own pen back when the pass ends.
  class Pass {
   public:
    Pass(const VortexCanvas& canvas, ui::Surface& surface, ui::TwipScale scale);

    // Draws the line, its ends given in twips, and returns its ends in pixels: every pixel it
    // may have changed lies within the pen's width of the segment between them. Nothing when the
    // line lies wholly outside the surface, which is then not drawn on.
    std::optional<PixelLine> Draw(const VortexLine& line);

   private:
    const VortexCanvas& canvas_;
    ui::Surface& surface_;
    ui::TwipScale scale_;
    base::Selection restore_;
    HPEN selected_;
  };

  // One line in a pass of its own.
  std::optional<PixelLine> Draw(const VortexLine& line, ui::Surface& surface,
                                ui::TwipScale scale) const {
    return Pass(*this, surface, scale).Draw(line);
  }

 private:
  std::array<base::GdiObject<HPEN>, 11> pens_;
};

// The rectangles a frame drew, copied from the surface straight to the window once the frame is
// done: only they (and where two copied as one cost less, the surface between them) reach the
// screen, and the window is never repainted whole between frames. They
// are not handed to the window as invalid areas: under Wine each invalidation is a round trip to
// the server, and the union of a frame's rectangles is a region of hundreds of bands that the
// server and the repaint handle far more slowly than the few rectangles themselves.
//
// Wine sends a window's drawing to the X server as the one box around all it drew since the last
// send, and sends when the program next asks for input. A frame's lines spread over the screen,
// so on a large one that box is most of the screen, and the X server copied nearly all of it every
// frame. So the rectangles are copied group by group, nearby ones together (GroupForSending), and
// between two groups the program asks for a key's state: for Wine that is the cheapest call that
// sends; on Windows it only reads the key.
class DrawnRects {
 public:
  // What a send costs the program and the X server together, in pixels' worth of the X server's
  // copying (bench/vortex.sh decided it).
  static constexpr std::int64_t kSendCost = 50000;
  // What copying one more rectangle costs, in pixels' worth of copying: a long slanted line is
  // copied in as many pieces as make it cheapest (AddSegmentBoxes).
  static constexpr std::int64_t kPieceCost = 4000;

  explicit DrawnRects(std::int64_t sendCost = kSendCost) : sendCost_(sendCost) {
    rects_.reserve(2 * kParticleCount);
  }

  void Add(const RECT& rect) {
    if (!IsRectEmpty(&rect)) rects_.push_back({rect.left, rect.top, rect.right, rect.bottom});
  }
  // Adds what a line drawn by the canvas may have changed on the surface.
  void Add(const PixelLine& line, const ui::Surface& surface);
  // Copies what was added since the last call from the surface to the window.
  void Show(HWND window, const ui::Surface& surface);

 private:
  std::int64_t sendCost_;
  std::vector<PixelBox> rects_;
};

// The sizes the vortex needs of the window it runs on, in twips at the given scale.
VortexGeometry VortexGeometryOf(HWND window, ui::TwipScale scale);

// The vortex on a window: each frame of the window's vortex drawn onto the window's surface with
// the canvas's pens, and only what it drew copied to the window.
class VortexPainter {
 public:
  void Frame(HWND window, ui::Surface& surface, ui::TwipScale scale, const VortexGeometry& geometry,
             Vortex& vortex);

 private:
  VortexCanvas canvas_;
  DrawnRects drawn_;
};

}  // namespace mv::styles
