#pragma once
// The small dialog in which the user types the password that ends the lock.
#include <initializer_list>

#include "lock/lock_flow.hpp"
#include "store/settings.hpp"
#include "ui/control.hpp"
#include "ui/text_box.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::lock {

inline constexpr char kFailureCaption[] = "Invalid Password, try again!";
// The message after the right password that tells of failed attempts closes by itself after this.
inline constexpr unsigned kFailureReportMs = 60000;

class Login : public ui::Window {
 public:
  explicit Login(LockFlow& flow) : flow_(flow) {}

  bool UsesDialogKeys() const override { return true; }
  bool RefusesDestructionFromOutside() const override { return true; }
  // A key typed before the dialog went away goes to the lock screen, as the next key does.
  HWND TakesKeysWhileHidden() override;
  // Enter in the password box is OK, as the dialog manager would make it, without its detour.
  bool TakesEnterIn(HWND control) override;

  // Positions in the dialog's window menu, 0 being the first entry.
  enum MenuPosition { kRestore, kMove, kSize, kMinimize, kMaximize, kSeparator, kClose };
  // Deletes the window-menu entries at these positions, from the last one up.
  void RemoveMenuItems(std::initializer_list<MenuPosition> positions);

  // OK: the right password ends the lock; a wrong one is refused, counted and logged; during a
  // pause nothing typed is read.
  void TryUnlock();
  // Cancel, when "Cancel" allows it: back to the lock screen.
  void CancelUnlock();

  // Shown, as the lock sees it: minimised or held inside another window counts too.
  bool IsUp() const;
  // Whether it has left its place since it was shown: minimised, maximised, moved, sized, given
  // a region, made a child, layered or click-through, disabled, or taken from the lock.
  bool Displaced() const;
  // Puts it back in its place, above the lock, whole: its controls' parent, styles, limit and
  // enabled state mended, or the dialog made afresh (with its caption and the pause) when one of
  // them is gone.
  void KeepPlace();
  // Whether a control is gone or no longer as the dialog made it: another program's doing.
  bool ControlsTampered() const;

  // Shows what is left of the pause after wrong passwords, or that there is none: the countdown
  // line under the box (the dialog grows by that line) and OK disabled while it lasts.
  void ShowPause();

  // The controls, in tab order (the labels take no focus).
  ui::Label passwordLabel_;
  ui::TextBox passwordBox_;
  ui::Button okButton_;
  ui::Button cancelButton_;
  ui::Label pauseLine_;
  // Comes when the countdown's next whole second is due.
  ui::Timer pauseTimer_{1, 1000};

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnActivate() override;
  void OnTimer(UINT_PTR id) override;
  // The dialog goes away only by Cancel or by the end of the program.
  bool OnClosing() override { return false; }
  // The dialog holds its place: the window menu moves, sizes, minimises and maximises nothing.
  bool AllowsSysCommand(WPARAM command) const override;
  void OnWindowPosChanging(WINDOWPOS& pos) override;
  bool AllowsEndSession() const override { return false; }
  // Enter and Esc, and commands from outside, may name the buttons by their ids alone.
  void OnOk() override { TryUnlock(); }
  void OnCancel() override { CancelUnlock(); }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Unlock();
  void RefuseAttempt();
  // The dialog with the countdown line, or without it.
  void LayOut(bool pausing);
  // Its place on the screen: centred, as tall as the countdown line makes it.
  RECT Place() const;
  // The window menu under the caption, as a popup menu of its own.
  void ShowWindowMenu();

  void MendControls();
  // Made afresh: the window and its controls destroyed and opened again.
  void Remake();

  LockFlow& flow_;
  // A wrong password was typed during this lock: the caption says so, also on a dialog made afresh.
  bool failed_ = false;
  bool cancelAllowed_ = false;
  bool pausing_ = false;
  bool keepingPlace_ = false;
  bool focusPosted_ = false;
};

}  // namespace mv::lock
