#pragma once
// The small dialog in which the user types the password that ends the lock.
#include <initializer_list>

#include "lock/lock_flow.hpp"
#include "store/settings.hpp"
#include "ui/control.hpp"
#include "ui/text_box.hpp"
#include "ui/window.hpp"

namespace mv::lock {

inline constexpr char kFailureCaption[] = "Invalid Password, try again!";

class Login : public ui::Window {
 public:
  explicit Login(LockFlow& flow) : flow_(flow) {}

  bool UsesDialogKeys() const override { return true; }

  // Positions in the dialog's window menu, 0 being the first entry.
  enum MenuPosition { kRestore, kMove, kSize, kMinimize, kMaximize, kSeparator, kClose };
  // Deletes the window-menu entries at these positions, from the last one up.
  void RemoveMenuItems(std::initializer_list<MenuPosition> positions);

  void cmdOK_Click();
  void cmdCancel_Click();

  // The controls, in tab order (the label takes no focus).
  ui::Label lblPassword;
  ui::TextBox txtPassword;
  ui::Button cmdOK;
  ui::Button cmdCancel;

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnActivate() override { ShowCursor(TRUE); }
  // The dialog goes away only by Cancel or by the end of the program.
  bool OnClosing() override { return false; }
  bool AllowsSysCommand(WPARAM command) const override { return command != SC_MINIMIZE; }
  bool AllowsEndSession() const override { return false; }
  // Enter and Esc, and commands from outside, may name the buttons by their ids alone.
  void OnOk() override { cmdOK_Click(); }
  void OnCancel() override { cmdCancel_Click(); }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Unlock();
  void RefuseAttempt();

  LockFlow& flow_;
};

}  // namespace mv::lock
