#pragma once
// The small dialog in which the user types the password that ends the lock.
#include <array>

#include "lock/lock_flow.hpp"
#include "store/settings.hpp"
#include "ui/window.hpp"

namespace mv::lock {

inline constexpr char kFailedAttemptLog[] = "incorrect.txt";
inline constexpr char kFailureCaption[] = "Invalid Password, try again!";

class Login : public ui::Window, public store::SettingsAccess {
 public:
  explicit Login(LockFlow& flow) : flow_(flow) {}

  bool UsesDialogKeys() const override { return true; }

  HWND txtPassword() const { return txtPassword_; }
  HWND cmdOK() const { return cmdOK_; }
  HWND cmdCancel() const { return cmdCancel_; }

  // Deletes the window-menu entries whose flag is on, from position 6 up to position 0.
  void RemoveMenuItems(const std::array<bool, 7>& flags);

  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  void OnActivate() override { ShowCursor(TRUE); }
  // The dialog goes away only by Cancel or by the end of the program.
  bool OnClosing() override { return false; }
  bool AllowsSysCommand(WPARAM command) const override { return command != SC_MINIMIZE; }
  bool AllowsEndSession() const override { return false; }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Unlock();
  void RefuseAttempt();

  LockFlow& flow_;
  HWND txtPassword_ = nullptr;
  HWND cmdOK_ = nullptr;
  HWND cmdCancel_ = nullptr;
};

}  // namespace mv::lock
