#pragma once
// The small dialog in which the user types the password that ends the lock.
#include "lock/lock_flow.hpp"
#include "store/settings.hpp"
#include "ui/window.hpp"

namespace mv::lock {

class Login : public ui::Window, public store::SettingsAccess {
 public:
  explicit Login(LockFlow& flow) : flow_(flow) {}

  bool UsesDialogKeys() const override { return true; }

 protected:
  ui::WindowParams Params() const override;
  // The dialog goes away only by Cancel or by the end of the program.
  bool OnClosing() override { return false; }
  bool AllowsEndSession() const override { return false; }

 private:
  LockFlow& flow_;
};

}  // namespace mv::lock
