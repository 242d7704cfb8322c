#include "lock/preview_window.hpp"

#include "base/gdi_win.hpp"
#include "store/decisions.hpp"
#include "store/paths.hpp"
#include "ui/picture.hpp"
#include "ui/units.hpp"
#include "winapi/capture.hpp"

namespace mv::lock {

ui::WindowParams PreviewWindow::Params() const {
  RECT client{};
  GetClientRect(parent_, &client);
  ui::WindowParams p;
  p.className = L"MurkveilPreview";
  p.style = WS_CHILD | WS_CLIPSIBLINGS;
  // The parent belongs to another program, whose thread may not be answering messages.
  p.exStyle = WS_EX_NOPARENTNOTIFY;
  p.x = 0;
  p.y = 0;
  p.width = client.right;
  p.height = client.bottom;
  p.owner = parent_;
  p.background = nullptr;  // the surface paints every pixel
  return p;
}

void PreviewWindow::OnOpen() {
  RECT client{};
  GetClientRect(Handle(), &client);
  surface_.Resize(client.right, client.bottom);
  scale_ = {ui::TwipsPerPixelX(), ui::TwipsPerPixelY()};
  DrawStyle();
  parentTimer.SetEnabled(Handle(), true);
  ShowWindow(Handle(), SW_SHOWNA);
}

// What the lock screen would show, at the preview's size; a style that cannot be drawn leaves it
// black.
void PreviewWindow::DrawStyle() {
  switch (store::StyleOnActivation(store::ReadSetting(store::kStyle))) {
    case store::StyleAction::DecoyPicture: {
      if (const base::WindowDc dc(Handle()); dc.Get()) {
        styles::SetDecoyPictureName(GetDeviceCaps(dc.Get(), HORZRES),
                                    GetDeviceCaps(dc.Get(), VERTRES));
      }
      const ui::Picture picture = ui::Picture::Load(store::ProgramFile(styles::DecoyPictureName()));
      if (picture.Empty()) break;
      base::MemoryDc source(surface_.Dc());
      if (base::Selection selected(source.Get(), picture.Bitmap()); selected.Ok()) {
        DrawScaled(source.Get(), picture.Width(), picture.Height());
      }
      break;
    }
    case store::StyleAction::ScreenCapture: {
      ui::Surface screen;
      if (winapi::CaptureScreenToPicture(screen))
        DrawScaled(screen.Dc(), screen.Width(), screen.Height());
      break;
    }
    case store::StyleAction::TiledPicture: {
      styles::PaintTiles(ui::Picture::Load(store::ProgramFile(store::ReadSetting(store::kTile))),
                         surface_, scale_);
      break;
    }
    case store::StyleAction::Vortex:
      // No pointer moves over the preview: the vortex streams from its middle.
      geometry_ = styles::VortexGeometryOf(Handle(), scale_);
      styles::SetVortexCentre(geometry_.AreaWidth / 2, geometry_.AreaHeight / 2, geometry_);
      styles::InitVortex();
      vortexTimer.SetEnabled(Handle(), true);
      break;
    case store::StyleAction::Nothing:
      break;
  }
}

void PreviewWindow::DrawScaled(HDC source, int width, int height) {
  SetStretchBltMode(surface_.Dc(), HALFTONE);
  SetBrushOrgEx(surface_.Dc(), 0, 0, nullptr);
  StretchBlt(surface_.Dc(), 0, 0, surface_.Width(), surface_.Height(), source, 0, 0, width, height,
             SRCCOPY);
}

void PreviewWindow::OnTimer(UINT_PTR id) {
  if (id == vortexTimer.Id()) vortex_.Frame(Handle(), surface_, scale_, geometry_);
  // The system takes a child with its parent; should this one outlive it all the same, the
  // program still ends.
  if (id == parentTimer.Id() && !IsWindow(parent_)) Close();
}

std::optional<LRESULT> PreviewWindow::OnMessage(UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      vortexTimer.Forget();
      parentTimer.Forget();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace mv::lock
