#include "lock/preview_window.hpp"

#include "ui/units.hpp"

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
  parentTimer_.SetEnabled(Handle(), true);
  ShowWindow(Handle(), SW_SHOWNA);
}

// What the lock screen would show, at the preview's size.
void PreviewWindow::DrawStyle() {
  styles::Style* style = styles_.Chosen();
  if (!style) return;
  decoyPicture_ = styles::DecoyFileFor(Handle()).name;
  style->DrawInPreview(Canvas());
  if (style->Moves()) vortexTimer_.SetEnabled(Handle(), true);
}

void PreviewWindow::OnTimer(UINT_PTR id) {
  if (id == vortexTimer_.Id()) styles_.Vortex().Frame(Canvas());
  // The system takes a child with its parent; should this one outlive it all the same, the
  // program still ends.
  if (id == parentTimer_.Id() && !IsWindow(parent_)) Close();
}

std::optional<LRESULT> PreviewWindow::OnMessage(UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      vortexTimer_.Forget();
      parentTimer_.Forget();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace mv::lock
