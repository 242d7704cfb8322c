#pragma once
// The black window that covers every monitor while the computer is locked.
#include "lock/cover_guard.hpp"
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

class LockScreen : public ui::Window {
 public:
  explicit LockScreen(LockFlow& flow) : flow_(flow) {}

  // Places a window of the program, opening it when needed, at the top of the topmost band,
  // keeping its place and size. Whether it is open and placed there.
  bool AlwaysOnTop(ui::Window& FrmID);

  // Drops what the styles drew; a background picture stays.
  void ClearSurface();
  ui::Surface& DrawingSurface() { return surface_; }

  // Style 4: the picture named by "Tile" into tilePicture, then tiled over the drawing surface.
  void TilePicture();
  // One frame of the vortex, drawn onto the surface; only what it drew is repainted.
  void tmrScrnSvr_Timer();

  // Puts the window back over the whole virtual screen, visible, at the top of the topmost band,
  // and takes the keyboard back (to the unlock dialog when it shows), whatever another program
  // did to it or above it. Called on every sign of such a change, and once a second.
  void Reassert();
  // Asks for Reassert as soon as the current handler has returned.
  void RequestReassert();

  ui::Timer vortexTimer{1, 1};
  ui::Timer taskLogTimer{2, 60000};
  // A slow safety net under the events: a change that none of them reports.
  ui::Timer guardTimer{3, 1000};
  // The hidden image holder of the tiled style, at the picture's natural size.
  ui::Picture tilePicture;

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnActivate() override;
  // Only the program closes the lock screen: every request from outside is refused.
  void OnCloseRequest() override {}
  bool OnClosing() override;
  bool AllowsSysCommand(WPARAM command) const override;
  bool AllowsEndSession() const override { return false; }
  void OnWindowPosChanging(WINDOWPOS& pos) override;
  void OnDisplayChange() override;
  void OnPaint(HDC dc, const RECT& area) override { surface_.Paint(dc, area); }
  void OnTimer(UINT_PTR id) override;
  void OnChar(wchar_t) override { Form_KeyPress(); }
  void OnMouseMove(int x, int y) override { Form_MouseMove(x, y); }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Form_KeyPress();
  void Form_MouseMove(int xPixels, int yPixels);
  void tmrTask_Timer();
  void DrawStyle(store::StyleAction style);
  void ShowDecoyPicture();
  void ShowScreenCapture();
  void KeepDesktopBeforeShowing();
  // Sizes the surface and the vortex to the window and draws the style again.
  void Layout();
  // Whether the window no longer covers the screen as it must.
  bool Displaced() const;
  bool OtherWindowAbove() const;
  bool OtherProgramInFront() const;
  void TakeKeyboard();

  LockFlow& flow_;
  ui::Surface surface_;
  ui::TwipScale scale_;
  styles::VortexGeometry geometry_{};
  styles::VortexPainter vortex_;
  // The background picture of style 1, alive for as long as the surface shows it.
  ui::Picture decoy_;
  // The screen as it was just before the window first appeared, for style 3.
  ui::Surface desktopCopy_;
  bool haveDesktopCopy_ = false;
  // From the first showing on, the window holds its place; while it closes, it lets go.
  bool guarding_ = false;
  bool releasing_ = false;
  // Once another program's window has been its parent, the window cannot be trusted to be on the
  // screen (Wine may have lost it with that window): the run ends for its guardian to bring a
  // fresh lock.
  bool adopted_ = false;
  bool reassertPosted_ = false;
  CoverGuard guard_;
};

}  // namespace mv::lock
