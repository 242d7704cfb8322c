#pragma once
// What the settings dialog needs of the program around it.
#include <string>

namespace mv::settings {

class SettingsFlow {
 public:
  // Closes the lock screen and the unlock dialog (the dialog closes itself).
  virtual void CloseLockWindows() = 0;
  // The lock screen, with the decoy picture's file name for the display the dialog opened on.
  virtual void ShowLockScreen(const std::string& decoyPicture) = 0;
  virtual bool LockScreenOpen() = 0;

 protected:
  ~SettingsFlow() = default;
};

}  // namespace mv::settings
