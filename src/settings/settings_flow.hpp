#pragma once
// What the settings dialog needs of the program around it.

namespace mv::settings {

class SettingsFlow {
 public:
  // Closes the lock screen and the unlock dialog (the dialog closes itself).
  virtual void CloseLockWindows() = 0;
  virtual void ShowLockScreen() = 0;
  virtual bool LockScreenOpen() = 0;

 protected:
  ~SettingsFlow() = default;
};

}  // namespace mv::settings
