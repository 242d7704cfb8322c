#include "styles/style_set.hpp"

#include <utility>

#include "base/gdi_win.hpp"
#include "store/decisions.hpp"
#include "store/paths.hpp"
#include "store/settings.hpp"
#include "winapi/capture.hpp"

namespace mv::styles {
namespace {

// A picture that stands for the whole screen, shrunk or stretched onto the whole surface.
void DrawScaled(ui::Surface& surface, HDC source, int width, int height) {
  SetStretchBltMode(surface.Dc(), HALFTONE);
  SetBrushOrgEx(surface.Dc(), 0, 0, nullptr);
  StretchBlt(surface.Dc(), 0, 0, surface.Width(), surface.Height(), source, 0, 0, width, height,
             SRCCOPY);
}

ui::Picture LoadTile() {
  return ui::Picture::Load(store::ProgramFile(store::ReadSetting(store::kTile)));
}

}  // namespace

// ---- style 1: the decoy picture

SettingsPreview DecoyStyle::InSettings(const DecoyFile& decoy) const {
  return {false, decoy.name,
          "Decoy picture for this " + std::to_string(decoy.width) + " \xC3\x97 " +
              std::to_string(decoy.height) + " display: " + decoy.name,
          true};
}

// The picture lies under whatever is drawn later and survives a clear.
void DecoyStyle::DrawOnLock(const Canvas& canvas) {
  if (canvas.decoyPicture.empty()) return;
  ui::Picture picture = ui::Picture::Load(store::ProgramFile(canvas.decoyPicture));
  if (picture.Empty()) return;
  canvas.surface.SetBackground(picture.Bitmap());
  picture_ = std::move(picture);  // the previous picture is no longer under the surface
  InvalidateRect(canvas.window, nullptr, FALSE);
}

// A decoy picture of an earlier activation would come back under every clear of another style.
void DecoyStyle::LeaveLock(const Canvas& canvas) {
  if (picture_.Empty()) return;
  canvas.surface.SetBackground(nullptr);
  picture_ = ui::Picture();
}

void DecoyStyle::DrawInPreview(const Canvas& canvas) {
  const ui::Picture picture = ui::Picture::Load(store::ProgramFile(canvas.decoyPicture));
  if (picture.Empty()) return;
  base::MemoryDc source(canvas.surface.Dc());
  if (base::Selection selected(source.Get(), picture.Bitmap()); selected.Ok()) {
    DrawScaled(canvas.surface, source.Get(), picture.Width(), picture.Height());
  }
}

// ---- style 3: the screen capture

// Every activation takes a new copy, but what the screen shows at an activation is the lock
// window itself: it has just put itself above every other window. What a user expects to find
// again, after a cancelled unlock too, is the desktop as it was before the lock; so the copy is
// taken from the one made as the window first appeared, never from the lock window. Only when
// there is none (the style was another one then) is the screen copied as it is.
//
// Where windows are composed, a window's image is on the screen as soon as it is shown, so the
// copy is made just before. Elsewhere (Wine on X) a window that has drawn nothing yet leaves the
// screen's pixels as they were: the copy is made just after, and the screen is covered the
// copy's time sooner (tens of milliseconds at 3840x2160).
void CaptureStyle::BeforeShowing(const Canvas& canvas) {
  haveDesktopCopy_ = winapi::ScreenComposesWindows() && TakeDesktopCopy(canvas);
}

void CaptureStyle::AfterShowing(const Canvas& canvas) {
  if (!winapi::ScreenComposesWindows()) haveDesktopCopy_ = TakeDesktopCopy(canvas);
}

bool CaptureStyle::TakeDesktopCopy(const Canvas& canvas) {
  return desktopCopy_.Resize(canvas.surface.Width(), canvas.surface.Height()) &&
         winapi::CaptureDesktopToForm(canvas.window, desktopCopy_);
}

void CaptureStyle::DrawOnLock(const Canvas& canvas) {
  if (!haveDesktopCopy_) {
    winapi::CaptureDesktopToForm(canvas.window, canvas.surface);
    return;
  }
  if (BitBlt(canvas.surface.Dc(), 0, 0, canvas.surface.Width(), canvas.surface.Height(),
             desktopCopy_.Dc(), 0, 0, SRCCOPY)) {
    InvalidateRect(canvas.window, nullptr, FALSE);
  }
}

void CaptureStyle::DrawInPreview(const Canvas& canvas) {
  ui::Surface screen;
  if (winapi::CaptureScreenToPicture(screen))
    DrawScaled(canvas.surface, screen.Dc(), screen.Width(), screen.Height());
}

// ---- style 4: the tiled picture

SettingsPreview TileStyle::InSettings(const DecoyFile&) const {
  std::string tile = store::ReadSetting(store::kTile);
  if (tile == store::kNoValue) {
    return {false, std::move(tile), "Tiled picture: no \"Tile\" in vantor.ini names one", false};
  }
  std::string about = "Tiled picture, named by \"Tile\" in vantor.ini: " + tile;
  return {false, std::move(tile), std::move(about), true};
}

void TileStyle::DrawOnLock(const Canvas& canvas) {
  ui::Picture picture = LoadTile();
  if (picture.Empty()) return;
  picture_ = std::move(picture);
  PaintTiles(picture_, canvas.surface, canvas.scale);
  InvalidateRect(canvas.window, nullptr, FALSE);
}

void TileStyle::DrawInPreview(const Canvas& canvas) {
  PaintTiles(LoadTile(), canvas.surface, canvas.scale);
}

// ---- style 5: the vortex

void VortexStyle::DrawOnLock(const Canvas&) { vortex_.Init(); }

void VortexStyle::DrawInPreview(const Canvas& canvas) {
  // No pointer moves over the preview: the vortex streams from its middle.
  Fit(canvas);
  Steer(geometry_.areaWidth / 2, geometry_.areaHeight / 2);
  vortex_.Init();
}

// The size changes only with the display, so neither the pointer moves nor the frames ask.
void VortexStyle::Fit(const Canvas& canvas) {
  geometry_ = VortexGeometryOf(canvas.window, canvas.scale);
}

void VortexStyle::Steer(std::int32_t x, std::int32_t y) { vortex_.SetCentre(x, y, geometry_); }

void VortexStyle::Frame(const Canvas& canvas) {
  if (!painter_) painter_ = std::make_unique<VortexPainter>();
  painter_->Frame(canvas.window, canvas.surface, canvas.scale, geometry_, vortex_);
}

// ---- the set

Style* StyleSet::At(int number) {
  return number >= 1 && number <= kCount ? order_[static_cast<std::size_t>(number - 1)] : nullptr;
}

Style* StyleSet::Chosen() {
  const std::optional<int> number =
      store::StyleOnActivation(store::ReadSetting(store::kStyle), kCount);
  return number ? At(*number) : nullptr;
}

void StyleSet::LeaveAllBut(const Style* chosen, const Canvas& canvas) {
  for (Style* style : order_) {
    if (style != chosen) style->LeaveLock(canvas);
  }
}

}  // namespace mv::styles
