#pragma once
// The black window that covers every monitor while the computer is locked, and draws a style.
#include <optional>
#include <string>
#include <string_view>

#include "lock/lock_flow.hpp"
#include "lock/place_keeper.hpp"
#include "store/decisions.hpp"
#include "store/password_file.hpp"
#include "store/settings.hpp"
#include "styles/style_set.hpp"
#include "ui/surface.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::lock {

// Shows or hides the pointer through the system's display count, one call at a time.
void ApplyCursorAction(store::CursorAction action);

class LockScreen : public ui::Window {
 public:
  explicit LockScreen(LockFlow& flow) : flow_(flow) {}

  // Reads the stored password that every attempt of this lock is compared with, and whether a
  // keyboard can type it. A lock that opens without one reads it then.
  store::StoredPasswordCheck TakePassword();
  // A lock brought back compares with the password the first lock read, as it was handed over.
  store::StoredPasswordCheck AdoptPassword(std::optional<std::string> scrambled);
  std::string_view ScrambledPassword() const { return password_.Scrambled(); }
  bool IsPassword(std::string_view typed) const { return password_.Matches(typed); }

  // Drops what the styles drew; a background picture stays.
  void ClearSurface();
  ui::Surface& DrawingSurface() { return surface_; }
  styles::StyleSet& Styles() { return styles_; }
  // The vortex's pointer follows the mouse whatever the style.
  styles::Vortex& Vortex() { return styles_.Vortex().Vortex(); }
  PlaceKeeper& Keeper() { return keeper_; }

  // One frame of the vortex, drawn onto the surface; only what it drew is repainted.
  void DrawVortexFrame();

  ui::Timer vortexTimer_{1, 1};
  static constexpr UINT kTaskLogIntervalMs = 60000;
  ui::Timer taskLogTimer_{2, kTaskLogIntervalMs};

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnActivate() override;
  // Only the program closes the lock screen: every request from outside is refused.
  void OnCloseRequest() override {}
  bool OnClosing() override;
  bool AllowsSysCommand(WPARAM command) const override;
  bool AllowsEndSession() const override { return false; }
  void OnWindowPosChanging(WINDOWPOS& pos) override { keeper_.OnWindowPosChanging(pos); }
  void OnDisplayChange() override;
  void OnPaint(HDC dc, const RECT& area) override { surface_.Paint(dc, area); }
  void OnTimer(UINT_PTR id) override;
  void OnChar(wchar_t) override { ShowUnlockDialog(); }
  void OnMouseMove(int x, int y) override { SteerVortex(x, y); }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // A key that produces a character brings up the unlock dialog; the key itself is not typed.
  void ShowUnlockDialog();
  void SteerVortex(int xPixels, int yPixels);
  // The style "Style" names, drawn onto the surface.
  void DrawStyle();
  styles::Canvas Canvas() { return {Handle(), surface_, scale_, decoyPicture_}; }
  // Sizes the surface and the vortex to the window.
  void Layout();

  LockFlow& flow_;
  ui::Surface surface_;
  ui::TwipScale scale_;
  // Worked out as the window opens: a later change of the display's size does not change it.
  std::string decoyPicture_;
  store::PasswordSnapshot password_;
  bool passwordTaken_ = false;  // since the window was last destroyed
  styles::StyleSet styles_;
  styles::Style* appearing_ = nullptr;  // the style chosen as the window was about to appear
  PlaceKeeper keeper_{*this, flow_};
};

}  // namespace mv::lock
