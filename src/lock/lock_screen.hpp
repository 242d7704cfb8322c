#pragma once
// The black window that covers every monitor while the computer is locked.
#include "lock/lock_flow.hpp"
#include "store/settings.hpp"
#include "ui/window.hpp"

namespace mv::lock {

class LockScreen : public ui::Window, public store::SettingsAccess {
 public:
  explicit LockScreen(LockFlow& flow) : flow_(flow) {}

 protected:
  ui::WindowParams Params() const override;
  // Only the program closes the lock screen: every request from outside is refused.
  void OnCloseRequest() override {}
  bool AllowsMinimize() const override { return false; }
  bool AllowsEndSession() const override { return false; }

 private:
  LockFlow& flow_;
};

}  // namespace mv::lock
