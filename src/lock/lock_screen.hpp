#pragma once
// The black window that covers every monitor while the computer is locked.
#include "lock/lock_flow.hpp"
#include "store/decisions.hpp"
#include "store/settings.hpp"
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

  ui::Timer tmrScrnSvr{1, 1};
  ui::Timer tmrTask{2, 60000};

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
  void tmrScrnSvr_Timer();
  void tmrTask_Timer();
  void DrawStyle(store::StyleAction style);
  void Paint();

  LockFlow& flow_;
  ui::Surface surface_;
};

}  // namespace mv::lock
