#pragma once
// The black window that covers every monitor while the computer is locked.
#include "lock/lock_flow.hpp"
#include "store/decisions.hpp"
#include "store/settings.hpp"
#include "styles/styles.hpp"
#include "ui/picture.hpp"
#include "ui/surface.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::lock {

// Shows or hides the pointer through the system's display count, one call at a time.
void ApplyCursorAction(store::CursorAction action);

class LockScreen : public ui::Window, public store::SettingsAccess {
 public:
  explicit LockScreen(LockFlow& flow) : flow_(flow) {}

  // Places a window of the program, opening it when needed, at the top of the topmost band,
  // keeping its place and size; OnTop takes whether that worked.
  void AlwaysOnTop(ui::Window& FrmID, bool& OnTop);

  // Drops what the styles drew; a background picture stays.
  void ClearSurface();
  ui::Surface& DrawingSurface() { return surface_; }

  // Style 4: the picture named by "Tile" into Image1, then tiled over the drawing surface.
  void TilePicture();
  // One frame of the vortex, drawn onto the surface; only what it drew is repainted.
  void tmrScrnSvr_Timer();

  ui::Timer tmrScrnSvr{1, 1};
  ui::Timer tmrTask{2, 60000};
  // The hidden image holder of the tiled style, at the picture's natural size.
  ui::Picture Image1;

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnActivate() override;
  // Only the program closes the lock screen: every request from outside is refused.
  void OnCloseRequest() override {}
  bool AllowsMinimize() const override { return false; }
  bool AllowsEndSession() const override { return false; }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Form_KeyPress();
  void Form_MouseMove(int xPixels, int yPixels);
  void tmrTask_Timer();
  void DrawStyle(store::StyleAction style);
  void ShowDecoyPicture();
  void ShowScreenCapture();
  void KeepDesktopBeforeShowing();
  void Paint();

  LockFlow& flow_;
  ui::Surface surface_;
  ui::TwipScale scale_;
  styles::VortexGeometry geometry_{};
  styles::VortexCanvas canvas_;
  styles::DrawnRects drawn_;
  // The background picture of style 1, alive for as long as the surface shows it.
  ui::Picture decoy_;
  // The screen as it was just before the window first appeared, for style 3.
  ui::Surface desktopCopy_;
  bool haveDesktopCopy_ = false;
};

}  // namespace mv::lock
